#pragma once
// A language folder of the fuzzer's own, made the current resource set: the
// input becomes one file of it (kind/name), read back by the code that loads
// that kind. The widget parsers need an application; it runs offscreen.

#include "platform/ResourceSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>

inline void FuzzLanguageApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What a damaged file makes Qt say is no finding; it only slows the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication app(argc, argv);
}

// Writes the input as kind/name of the fuzzer's folder, which is current.
inline bool FuzzLanguageFile(const QString& kind, const QString& name, const uint8_t* data, size_t size)
{
    static const QString root = [] {
        const QString folder = QDir::temp().filePath(QStringLiteral("fuzz_language_%1/").arg(getpid()));
        QDir().mkpath(folder);
        return folder;
    }();
    QDir().mkpath(root + kind);
    ResourceSet::SetCurrentRoot(root);
    QFile file(root + kind + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}
