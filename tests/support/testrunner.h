#pragma once

class QObject;

namespace HoiTest {

// Runs the test object as Qt Test's own main does, and fails the run when a test wrote a warning or a
// critical message that it did not announce with QTest::ignoreMessage: such a message is a fault the
// test would otherwise pass over. With a logger chosen on the command line the messages are left alone.
int RunTests(QObject* pTest, int argc, char* argv[]);

} // namespace HoiTest
