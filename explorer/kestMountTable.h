#pragma once
// The kernel's table of mounted file systems, as far as the network browse
// needs it: which computers the mounted network folders lie on.

#include "platform/MountTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class kestMountTable
{
public:
    // The most hosts listed, and the most of the table read: far beyond
    // any real machine's, and still bounded when a table is not.
    static constexpr int kMaxHosts = 4096;
    static constexpr qint64 kMaxBytes = MountTable::kMaxBytes;

    // The hosts of the network file systems in a table's text
    // ("//host/share", "host:/path", "user@host:/path" and "[address]:/path"
    // sources), each once, in order. Sources that name no computer a name
    // can have (see kestHostName) are left out and counted in `refused`;
    // the further hosts past the first kMaxHosts are counted in `leftOut`.
    static QStringList Hosts(const QByteArray& table, int* refused = nullptr, int* leftOut = nullptr);
    // The whole table, to at most kMaxBytes; `cut` tells when it was longer
    // (only whole lines are then kept). Empty when it cannot be read.
    static QByteArray Read(const QString& path, bool* cut = nullptr);
};
