#pragma once
// What the local tree puts on a drag and reads from a drop: the file list as
// text/uri-list, the dragged file's path under "FileName", and the vault's
// "DidFetchDocumentFromVault" flag, each private format under an
// application/x-kestbrenlow- type of its name.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace kestLocalDragData {

extern const char* const kFileNameFormat;
extern const char* const kFetchedFormat;

// The path in UTF-16LE with its terminating zero.
QByteArray FileNamePayload(const QString& path);
// The path of such a payload: up to its first zero, an odd last byte dropped.
QString PathFromFileNamePayload(const QByteArray& payload);
// The first 32-bit value, little-endian; fewer than 4 bytes read as 0.
quint32 FetchedFlagFromPayload(const QByteArray& payload);

// A drag of one file: the list and "FileName".
QMimeData* MakeFileDrag(const QString& path);
// The fetched flag of a drop: the format's name is compared without regard to case.
quint32 FetchedFlag(const QMimeData* data);
// Whether the drop carries a file list at all.
bool HasFileList(const QMimeData* data);
// The local files of the list, in order; other addresses are left out.
QStringList DroppedFiles(const QMimeData* data);

} // namespace kestLocalDragData
