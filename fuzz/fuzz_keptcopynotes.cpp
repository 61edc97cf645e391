// The notes of kept copies as a start reads them from the state folder:
// whatever a note holds, the start returns at most that one note, with two
// absolute paths free of NUL, and removes no file on its say-so but the
// note itself.
//
// Input: byte 0 says how the disk answers the start's looks (even: nothing
// is there; odd: every folder is there, on device 0, and no copy is); the
// rest is the note's bytes. The start looks in a process of its own, so
// what it finds there is not part of the coverage.
#include "platform/KeptCopyRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace {

const QString& stateFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString path = dir.filePath(QStringLiteral("state"));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("KEST_STATE_FOLDER", QFile::encodeName(path));
        return path;
    }();
    return folder;
}

bool foldersThere = false;

int look(const QByteArray& path, struct stat& status, KeptCopyRecord::VolumeSeen& volume, bool)
{
    volume = KeptCopyRecord::VolumeSeen();
    // Only the note's own places are asked; the disk outside is never looked at.
    status = {};
    if (foldersThere && !path.endsWith(".old") && !path.endsWith(".original") && !path.contains(".new")) {
        status.st_mode = S_IFDIR | 0700;
        return 0;
    }
    errno = ENOENT;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString folder = stateFolder();
    foldersThere = (data[0] & 1) != 0;
    KeptCopyRecord::SetStatusLook(look);
    const QString notePath = folder + QStringLiteral("/in-place-fuzz.record");
    {
        QFile note(notePath);
        if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        note.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    {
        const KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
        if (found.Leftovers().size() > 1)
            __builtin_trap();
        for (const KeptCopyRecord::Leftover& leftover : found.Leftovers()) {
            if (!QDir::isAbsolutePath(leftover.file) || !QDir::isAbsolutePath(leftover.copy) ||
                leftover.file.contains(QChar(0)) || leftover.copy.contains(QChar(0)))
                __builtin_trap();
        }
    }
    QFile::remove(notePath);
    return 0;
}
