#pragma once
// Another program that saves a file in the very instant its original is
// swapped back in, so the swap brings that save out under a hidden name,
// and the swap that would put the save back is refused. As the put-back's
// rename step (kestOriginalFile::SetPutBackRename).

#include "platform/UserFileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace refusedswapback {

enum class Refusal
{
    // The system refuses the swap back (a disk's read error).
    Eio,
    // The save is moved away from its hidden name before the swap back.
    HiddenNameMovedAway,
    // The file is saved again, and then the system refuses the swap back.
    SavedAgainThenEio,
};

// Where HiddenNameMovedAway moves the save, in the file's folder.
inline const char* movedName()
{
    return "moved.doc";
}

// Whole, through a new file renamed over the old, as most programs save.
inline void saveByRename(const QString& path, const QByteArray& bytes)
{
    QFile file(path + QStringLiteral(".new"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()),
              0);
}

// The put-back of path's original meets the refusal: the other program's
// save is "another program's save" (a second one "a later save"); hidden
// gets the path the first save came out under, and swaps counts the swaps.
inline UserFileReplacement::RenameFunction rename(const QString& path, Refusal refusal, QString& hidden,
                                                  int& swaps)
{
    return [path, refusal, &hidden, &swaps](int folder, const char* temporary, const char* target,
                                            unsigned int flags) {
        if (flags != RENAME_EXCHANGE)
            return ::renameat2(folder, temporary, folder, target, flags);
        if (++swaps == 1) {
            saveByRename(path, "another program's save");
            hidden = QFileInfo(path).absolutePath() + QLatin1Char('/') + QFile::decodeName(temporary);
            const int swapped = ::renameat2(folder, temporary, folder, target, flags);
            if (refusal == Refusal::HiddenNameMovedAway) {
                EXPECT_EQ(::renameat(folder, temporary, folder, movedName()), 0);
            }
            return swapped;
        }
        if (refusal == Refusal::HiddenNameMovedAway)
            return ::renameat2(folder, temporary, folder, target, flags);
        if (refusal == Refusal::SavedAgainThenEio)
            saveByRename(path, "a later save");
        errno = EIO;
        return -1;
    };
}

} // namespace refusedswapback
