// The main of the widget suites: one application for every test, offscreen
// unless a display is asked for, and a state folder of the program's own, so
// no test reads or leaves notes of kept copies in the developer's real one.
#include "support/TempStateFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const TempStateFolder state;
    return RUN_ALL_TESTS();
}
