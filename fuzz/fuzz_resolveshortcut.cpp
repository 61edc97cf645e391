// A link of the local tree resolved to its target: a desktop link file of
// any content, or a symbolic link to any name. A link resolves to a target
// that is not empty, or to nothing at all.
//
// Input: byte 0 even, the rest is a .desktop file; odd, the rest (up to a
// NUL) is what a symbolic link points at.
#include "app/PathUtils.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

const QString& folder()
{
    static const QString path = [] {
        const QString made = QDir::temp().filePath(QStringLiteral("fuzz_resolveshortcut_%1").arg(getpid()));
        QDir().mkpath(made);
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QString shortcut;
    if (data[0] % 2 == 0) {
        shortcut = folder() + QStringLiteral("/link.desktop");
        QFile file(shortcut);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(rest);
    } else {
        shortcut = folder() + QStringLiteral("/link");
        const QByteArray name = QFile::encodeName(shortcut);
        ::unlink(name.constData());
        const QByteArray target =
            rest.left(qMin<qsizetype>(rest.indexOf('\0') < 0 ? rest.size() : rest.indexOf('\0'), 4000));
        if (target.isEmpty() || ::symlink(target.constData(), name.constData()) != 0)
            return 0;
    }
    QString target;
    const HRESULT result = ResolveShortcut(shortcut, target);
    if (result != S_OK && result != E_FAIL)
        __builtin_trap();
    if (result == S_OK && target.isEmpty())
        __builtin_trap();
    return 0;
}
