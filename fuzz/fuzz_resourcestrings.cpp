// A language library's string file (strings.tsv: "id<TAB>text" lines with
// their escapes), which a translator or another program may have written:
// read as the program reads it when it looks a string up.

#include "platform/ResourceSet.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString root = [] {
        const QString folder = QDir::temp().filePath(QStringLiteral("fuzz_resourcestrings_%1/").arg(getpid()));
        QDir().mkpath(folder);
        return folder;
    }();
    {
        QFile file(root + QStringLiteral("strings.tsv"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (unsigned int id : {0u, 1u, 101u, 61446u, 4294967295u})
        ResourceSet::LoadString(root, id);
    // The set keeps what it read until it is unregistered.
    ResourceSet::Unregister(QString(), root);
    return 0;
}
