#pragma once
// The desktop's key files: association lists (mimeapps.list), the caches of
// the application folders (mimeinfo.cache) and desktop entries (.desktop).
// Any program of the user may write them, so they are read as outside
// bytes: bounded, and whatever their lines hold, read into groups of keys.
//
// A file is "[Group]" lines, each followed by "Key=value" lines; "#" starts
// a comment. Values keep their escapes as written: Value and List undo
// them, as a key's kind asks.

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

namespace DesktopKeyFile {

// The most of a key file read. The largest real one, the cache of a full
// application folder, is a few hundred KiB.
constexpr qint64 kMaxBytes = qint64(16) << 20;

// Keys of a group with their values as written; where a key is repeated
// the last one counts, and a group written twice is one group.
using Group = QHash<QString, QString>;
using Groups = QHash<QString, Group>;

Groups Parse(QByteArrayView text);
// The file at path; empty when it is no regular file, cannot be read or is
// longer than kMaxBytes.
Groups Read(const QString& path);

// A string value with its escapes undone: \s, \n, \t, \r and \\.
QString Value(const QString& written);
// A list value: its items, split at each ";" not escaped as "\;", with
// their escapes undone; empty items are left out.
QStringList List(const QString& written);

} // namespace DesktopKeyFile
