#pragma once

// The tests' main(): Qt Test's own, with the event dispatcher installed first as the programs do, so
// that HOI_EVENT_DISPATCHER picks the dispatcher the whole suite runs on, and a run that fails on an
// unannounced warning (testrunner.h).
#include "eventdispatcherchoice.h"
#include "guiepolldispatcher.h"
#include "testrunner.h"

#include <QtTest>

// For tests of widgets (a QApplication on the offscreen platform).
#define HOI_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        InstallGuiEventDispatcher(argc, argv);                                                               \
        QTest::Internal::callInitMain<TestObject>();                                                         \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        QTEST_DISABLE_KEYPAD_NAVIGATION                                                                      \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return HoiTest::RunTests(&tc, argc, argv);                                                           \
    }

// For tests without a window system (a QCoreApplication).
#define HOI_TEST_GUILESS_MAIN(TestObject)                                                                    \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        InstallEventDispatcher();                                                                            \
        QTest::Internal::callInitMain<TestObject>();                                                         \
        QCoreApplication app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return HoiTest::RunTests(&tc, argc, argv);                                                           \
    }
