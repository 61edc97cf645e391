#pragma once
// A rename that never replaces what is already at the target, decided by the
// file system in one step: a name that appears between a check and a plain
// rename would otherwise be overwritten without a question.

#include <QByteArray>

// Renames `from` (a native path) to `to`; false with error set to the
// system's code (EEXIST when the target is taken).
bool RenameNoReplace(const QByteArray& from, const QByteArray& to, int& error);

// The same with each name relative to an open folder (AT_FDCWD for the
// working folder), so that no link on the way to either is followed again.
bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to, int& error);
