// Whole files through the structured-storage property file: the container,
// both property sets, the thumbnail, the creation time and every stream.
//
// The bytes go to a temporary file first, as the readers only open paths.

#include "readers/kestStorageFile.h"

#include <QDir>
#include <QFile>

#include <cstdint>

namespace {

QString FuzzPath()
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_compounddoc_%1.tvrprt").arg(getpid()));
    return path;
}

void ReadStreams(const CompoundDocument& document, const QStringList& storage, int depth)
{
    if (depth > 8)
        return;
    for (const QString& name : document.ChildNames(storage)) {
        const QStringList path = storage + QStringList(name);
        if (document.HasStorage(path))
            ReadStreams(document, path, depth + 1);
        else
            document.ReadStream(path, qint64(1) << 24);
        document.ClassId(path);
    }
}

} // namespace

// libgsf keeps the names of directory entries it drops from a damaged
// directory; those leaks are the library's, and our own code holds every
// object it gets from it in an owner. Leaks of our parsers are watched by the
// property-set target, which does not reach libgsf.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    kestStorageFile file;
    if (file.Open(path, STGM_READ | STGM_SHARE_DENY_WRITE)) {
        QStringList names;
        file.GetPropertyNames(names);
        for (const QString& name : names) {
            QString text;
            int type = 0;
            file.GetProperty(name, text);
            file.GetPropertyType(name, type);
        }
        file.GetCodePage();
        file.GetThumbnail();
        file.ReadContentsStream();
        file.Close();
    }
    qint64 time = 0;
    file.GetCreationTime(path, time);

    CompoundDocument document;
    if (SUCCEEDED(document.Open(path, STGM_READ | STGM_SHARE_DENY_NONE)))
        ReadStreams(document, {}, 0);
    QFile::remove(path);
    return 0;
}
