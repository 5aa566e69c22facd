#pragma once

#include <QByteArray>
#include <QString>

namespace HoiTest {

// The largest project of the tests: 333 encoders and 667 decoders, with addresses outside the sandbox's
// network (10.78.x.x), and 64 scenes of 16 x 16 cells, each cell one decoder showing one encoder.
// Written compact, as an older save or a person would, so that every byte of its saved form differs.
constexpr int kLargeProjectDevices = 1000;
constexpr int kLargeProjectScenes = 64;
QByteArray LargeProject();
QString LargeProjectScene(int nScene);

} // namespace HoiTest
