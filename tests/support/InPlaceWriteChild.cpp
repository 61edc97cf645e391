// A writer of one file that the platform suite ends at a chosen step of a
// write in place, as a kill or a power cut would: a program of its own, so
// the suite's threads play no part in it.
//
//   InPlaceWriteChild STEP USER PATH NEW [original]
//
// writes the bytes of the file NEW over the file PATH as user USER (0: as
// it is), and ends itself with SIGKILL at STEP ("copying": half the old
// content copied aside; "writing": half the new content written over the
// old). With "original", the write is one of the bulk check-in's: the
// file's original is kept first, as the check-in keeps it. Exits 0 when
// written, 1 when refused (the reason on stderr), 2 on bad arguments. It
// names volumes by their devices, as the suite's start does.

#include "operations/kestOriginalFile.h"
#include "platform/InPlaceWrite.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"

#include "VolumesByDevice.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const VolumesByDevice volumes;
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "original") == 0))
        return 2;
    InPlaceStep step;
    if (std::strcmp(argv[1], "copying") == 0)
        step = InPlaceStep::OldContentPartCopied;
    else if (std::strcmp(argv[1], "writing") == 0)
        step = InPlaceStep::NewContentPartWritten;
    else
        return 2;
    char* end = nullptr;
    const unsigned long user = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0')
        return 2;
    if (user != 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(gid_t(user), gid_t(user), gid_t(user)) != 0 ||
         ::setresuid(uid_t(user), uid_t(user), uid_t(user)) != 0)) {
        std::perror("acting as the user");
        return 2;
    }
    QFile bytes(QFile::decodeName(argv[4]));
    if (!bytes.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray content = bytes.readAll();

    SetInPlaceWriteHook([step](InPlaceStep reached) {
        if (reached == step)
            ::kill(::getpid(), SIGKILL);
    });
    const QString path = QFile::decodeName(argv[3]);
    kestOriginalFile original(path);
    if (argc == 6 && !original.Keep()) {
        std::fprintf(stderr, "%s\n", qPrintable(original.KeepErrorString()));
        return 1;
    }
    UserFileReplacement replacement(path);
    const int fd = replacement.OpenTemporary();
    if (fd < 0 || !WriteWhole(fd, content.constData(), content.size()) || !replacement.Commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(replacement.ErrorString()));
        return 1;
    }
    // Checked in: the original is not needed.
    original.Discard();
    return 0;
}
