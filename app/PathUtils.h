#pragma once
// Small helpers on paths, folders and files that every part of the program
// uses. "\" and "/" both separate, except where a helper says "backslash".
// Texts beginning with the web scheme letters count as existing paths, and
// a drive given as a letter and a colon counts as an existing folder,
// without asking the file system.

#include "model/kestPathNames.h"
#include "platform/HResult.h"

#include <QByteArray>
#include <QString>

class QWidget;

bool FolderExists(const QString& path);
bool PathExists(const QString& path);
// Runs of separators after the first character become their first one.
void CollapsePathSeparators(QString& path);
// The temporary folder with a trailing separator; false when it does not exist.
bool GetTempFolder(QString& folder);
// "BulkCheckInReports" in the user's data folder of this program; it need not exist yet.
bool GetDefaultBulkCheckInReportsFolder(QString& folder);
bool GetTempViewFilesFolder(QString& folder);
// The target of a link (a symbolic link or a desktop link file).
HRESULT ResolveShortcut(const QString& shortcut, QString& target);
// Dispatches the waiting events of the thread, so windows stay live in a wait.
void PumpWaitingMessages();

QString RemoveLastPathComponent(const QString& path);
bool IsShortcutExtension(const QString& path);
// The UI library's own names of document types; the vault record's names
// are the model's GetDocumentTypeName, so this one keeps a namespace of its
// own to link beside it.
namespace UiUtil {
QString GetDocumentTypeName(int type);
}
bool IsInTempFolder(const QString& path);
// Deletes a folder and everything below it, never following links out of it;
// hidden folders are left alone.
void DeleteFolderTree(const QString& folder);
bool IsFolderWritable(const QString& folder);
// Makes folder (its parent must exist) readable and writable by this user
// alone, or accepts it when it already is: a real folder, not a link, owned
// by this user and writable by nobody else. False otherwise.
bool MakePrivateFolder(const QString& folder);
bool CanCreateFileInFolder(const QString& folder);
QString ExtensionAfterLastDot(const QString& text);
// The program's own file (no client library is loaded beside it here).
bool GetClientModulePath(QString& path);
// The text in the ANSI code page with its terminator; false for an empty text.
bool ToNarrowText(const QString& text, QByteArray& narrow);
// Window transparency: 255 or more is opaque, below 0 counts as 0.
bool SetLayeredStyle(QWidget* window, bool layered);
void SetWindowAlpha(QWidget* window, int alpha);
void SetWindowTransparency(QWidget* window, int alpha);
inline bool IsWindowsVistaFamily()
{
    return false;
}
QString TextBeforeLastDot(const QString& text);
