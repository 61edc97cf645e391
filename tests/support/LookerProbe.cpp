// A program of the platform alone, which the platform suite copies into
// folders of its own making: it names no looking program, so it runs only
// the one that lies beside it, as the program does.
//
//   LookerProbe FOLDER
//
// prints where it looked for its looking program, why it would not run it
// (an empty line where it would), and "listed N" with the number of FOLDER's
// entries a look found, or "not listed". Exits 2 on bad arguments.

#include "platform/ShellLook.h"
#include "platform/ShellLookProgram.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const ShellLook::Listing listing =
        ShellLook::ListFolder(QFile::decodeName(argv[1]),
                              ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::ListHidden);
    const QByteArray listed = listing.answer == ShellLook::Answer::Answered && listing.opened
                                  ? "listed " + QByteArray::number(listing.entries.size())
                                  : QByteArray("not listed");
    std::printf("%s\n%s\n%s\n", QFile::encodeName(ShellLook::LookerPath()).constData(),
                ShellLook::LookerRefusal().toUtf8().constData(), listed.constData());
    return 0;
}
