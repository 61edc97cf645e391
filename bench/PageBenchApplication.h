#pragma once
// The one widget application of a page benchmark: offscreen unless the
// caller chose a platform, made on first use.

#include <QApplication>

inline QApplication& PageBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
