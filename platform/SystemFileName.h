#pragma once
// Names of files as the system holds them and as the program holds them.
//
// The system keeps a name as bytes; the program keeps it as text, decoded
// from UTF-8. Bytes that are no UTF-8 text decode to the replacement
// character, and that text encodes to other bytes: a path built from it
// names another file, or none, and a write through it would make a file
// beside the real one. Such a name is refused where it enters the program
// (a listing, a file dialog's answer), never worked on under a name that is
// not its own.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace SystemFileName {

// Whether the program can hold the name (or path) the system gives as
// these bytes: decoded to text and encoded again, they are the same bytes.
bool CanHold(QByteArrayView raw);

// The entries of `folder` whose names the program cannot hold, by their
// names as text gives them, in order of those names; none when the folder
// cannot be read. A listing in text (QDir) leaves them out without a word,
// as their names in text lead nowhere, or shows another file in their place.
struct UnheldEntry
{
    QString name;
    bool isFolder = false; // a folder, or a link to one
};
QList<UnheldEntry> UnheldEntries(const QString& folder);
// Whether `name`, as a listing of `folder` in text gives it, stands for an
// entry whose name the program cannot hold. Only a name holding the
// replacement character may, and only such a name costs a look.
bool IsUnheldIn(const QString& folder, const QString& name);

// Whether `path`, as the program got it in text (a dialog's answer),
// names what it says: false when one of its parts stands for an entry
// whose name the program cannot hold. Only a part that holds the
// replacement character may, and only such a part costs a look.
bool PathIsHeld(const QString& path);

// What the user is told of a path the program cannot hold.
QString RefusalText(const QString& path);
// Tells the user, in one box over `owner`, of each of these paths.
void TellRefused(void* owner, const QStringList& paths);

} // namespace SystemFileName
