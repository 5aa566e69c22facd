#pragma once

#include "simfixture.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

namespace HoiTest {

// One test installation for the tests that run the console's core against the simulator inside the
// sandbox (which has given the network the addresses of the installation's devices): each case starts
// the simulator on the installation or on a variant of it.
class CTestInstallation
{
public:
    // Reads the installation file; false unless it holds a JSON object.
    bool Load(const QString& strPath);
    // Starts the simulator on the installation without the devices named in drop and with the fields of
    // the given devices replaced (see CSimProcess::Start). The file of the variant is named after the
    // running test function.
    bool Start(CSimProcess& sim, const QStringList& drop, const QMap<QString, QJsonObject>& changes,
               QString* pError);

private:
    QJsonObject m_installation;
    QTemporaryDir m_dir;
};

} // namespace HoiTest
