// The main of the widget suites: one application for every test, offscreen
// unless a display is asked for, with homes and a state folder of the
// program's own, made before the application reads them, so no test reads
// or leaves anything (the toolkit's dialog settings, reports, notes of kept
// copies) in the developer's real ones.
#include "support/BuiltLooker.h"
#include "support/PrivateHomes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const PrivateHomes homes;
    UseBuiltLooker();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Ends before the homes it wrote into are removed.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
