#pragma once
// What the program tells the user about a file of theirs it could not read:
// one text for each way a user's file fails to open, whichever window asked.

#include "platform/UserFile.h"

#include <QString>

// The message for the file at path found in that state; empty for a
// regular file and a folder (which the windows show as folders), and for
// an unreadable one unless asked for.
QString UserFileMessage(const QString& path, UserFileState state, bool unreadableToo = true);
