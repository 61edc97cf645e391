// The desktop's key files as the opener reads them: association lists,
// the application folders' caches and desktop entries. Whatever the bytes,
// every key is named, a list holds no empty item, and the program found for
// a type is an installed entry's id or none.
//
// Input: byte 0 says which file of a small desktop the rest is (0 the
// user's mimeapps.list, 1 the folder's mimeinfo.cache, 2 the viewer's
// desktop entry, anything else: only read); the others stay sound.
#include "platform/DesktopKeyFile.h"
#include "platform/ui/DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Desktop
{
    QString root;
    QString files[3];
    QString document;
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

const QByteArray kSound[3] = {
    "[Default Applications]\ntext/plain=viewer.desktop;\n[Added Associations]\ntext/plain=other.desktop;\n",
    "[MIME Cache]\ntext/plain=other.desktop;viewer.desktop;\n",
    "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n",
};

const Desktop& desktop()
{
    static const Desktop made = [] {
        Desktop d;
        d.root = QDir::temp().filePath(QStringLiteral("fuzz_desktopkeyfile_%1").arg(getpid()));
        QDir().mkpath(d.root + QStringLiteral("/config"));
        QDir().mkpath(d.root + QStringLiteral("/data/applications"));
        // The system's type database stays in reach: only the programs are the fuzzer's.
        for (const char* data : {"/usr/local/share", "/usr/share"}) {
            if (QFileInfo(QLatin1String(data) + QStringLiteral("/mime/packages")).isDir()) {
                QFile::link(QLatin1String(data) + QStringLiteral("/mime"),
                            d.root + QStringLiteral("/data/mime"));
                break;
            }
        }
        qputenv("XDG_CONFIG_HOME", (d.root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (d.root + QStringLiteral("/etc")).toUtf8());
        qputenv("XDG_DATA_HOME", (d.root + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (d.root + QStringLiteral("/data")).toUtf8());
        d.files[0] = d.root + QStringLiteral("/config/mimeapps.list");
        d.files[1] = d.root + QStringLiteral("/data/applications/mimeinfo.cache");
        d.files[2] = d.root + QStringLiteral("/data/applications/viewer.desktop");
        d.document = d.root + QStringLiteral("/notes.txt");
        write(d.document, "notes\n");
        return d;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        size == 0 ? QByteArray() : QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const DesktopKeyFile::Groups groups = DesktopKeyFile::Parse(bytes);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        for (auto key = group->cbegin(); key != group->cend(); ++key) {
            if (key.key().isEmpty() || key.key() != key.key().trimmed())
                __builtin_trap();
            DesktopKeyFile::Value(key.value());
            for (const QString& item : DesktopKeyFile::List(key.value()))
                if (item.isEmpty())
                    __builtin_trap();
        }
    }
    if (size == 0 || data[0] > 2)
        return 0;
    const Desktop& d = desktop();
    for (int i = 0; i < 3; ++i)
        write(d.files[i], i == data[0] ? bytes : kSound[i]);
    const QString id = DesktopOpener::DefaultApplication(d.document);
    if (!id.isEmpty() && (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/'))))
        __builtin_trap();
    return 0;
}
