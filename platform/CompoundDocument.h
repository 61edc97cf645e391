#pragma once
// An OLE compound document (structured storage) on Linux: libgsf reads the
// container, and a change rewrites the whole document into a temporary
// file, every storage, stream and class id kept, which then takes the
// original's place as a user's file does (platform/UserFileReplacement.h):
// renamed over it where the new file can be the old one in every respect,
// else written into it in place, so the document's owner, group, mode,
// access lists, extended attributes and other names stay as they were. A
// failed write leaves the original as it was.
// A document reached through a link is the file the link names: that file
// is written, the link stays, and a link leading nowhere is written nothing.
// The path is resolved when the document is opened: a commit lands only on
// the file that was read, and is refused (STG_E_NOTCURRENT) once another
// file took its place or the path leads elsewhere.
//
// Streams and storages are addressed by their names from the root
// ({"Contents", "pxModel"}); names compare without regard to case, as the
// container's own directory does. Streams are read on demand; changed
// streams wait in memory until Commit.
//
// Opening honours the access mode: a read never writes and takes a shared
// lock, a write takes an exclusive one (advisory locks, so two of our own
// users of one document keep apart as the system's exclusive access does).

#include "platform/HResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

inline constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003u);
inline constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HRESULT(0x80030008u);
inline constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = HRESULT(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = HRESULT(0x80030021u);
inline constexpr HRESULT STG_E_INVALIDHEADER = HRESULT(0x800300FBu);
// The file was replaced, or its link pointed elsewhere, since it was read.
inline constexpr HRESULT STG_E_NOTCURRENT = HRESULT(0x80030101u);
inline constexpr HRESULT STG_E_REVERTED = HRESULT(0x80030102u);

// Access and sharing modes, with the values of the system's structured storage.
inline constexpr int STGM_READ = 0x0;
inline constexpr int STGM_WRITE = 0x1;
inline constexpr int STGM_READWRITE = 0x2;
inline constexpr int STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr int STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr int STGM_SHARE_DENY_READ = 0x30;
inline constexpr int STGM_SHARE_DENY_NONE = 0x40;
inline constexpr int STGM_TRANSACTED = 0x10000;

class CompoundDocument
{
public:
    // The step that swaps the new document in for the original, as
    // renameat2(2) within the document's folder (0, or -1 with errno); the
    // system's call by default.
    using ReplaceFunction =
        std::function<int(int folder, const char* temporary, const char* target, unsigned int flags)>;

    CompoundDocument();
    ~CompoundDocument();
    CompoundDocument(const CompoundDocument&) = delete;
    CompoundDocument& operator=(const CompoundDocument&) = delete;

    // True when the file starts like a compound document and libgsf opens it.
    static bool IsStorageFile(const QString& path);
    // Only the header: signature, byte order, sector sizes and the sectors it names.
    static bool HasStorageHeader(const QString& path);

    HRESULT Open(const QString& path, int mode);
    // A new, empty document that Commit writes to the path.
    HRESULT Create(const QString& path);
    // Drops pending changes and the lock.
    void Close();
    bool IsOpen() const;
    bool IsWritable() const;
    QString Path() const;

    // Nothing for a missing stream, a storage of that name, or a stream longer
    // than the limit or than the file could hold.
    std::optional<QByteArray> ReadStream(const QStringList& path, qint64 maxBytes = qint64(256) << 20) const;
    bool HasStream(const QStringList& path) const;
    bool HasStorage(const QStringList& path) const;
    // The names in a storage (the root for an empty path), streams and storages alike.
    QStringList ChildNames(const QStringList& storage) const;
    // 16 bytes; zeros when none is stored.
    QByteArray ClassId(const QStringList& storage) const;

    // Each waits for Commit; storages on the way are created. False when the
    // document is read-only or a name on the way is a stream.
    bool WriteStream(const QStringList& path, const QByteArray& bytes);
    bool SetClassId(const QStringList& storage, const QByteArray& clsid);
    bool HasPendingChanges() const;
    void DiscardChanges();

    // Rewrites the document with the pending changes; S_OK with nothing to do.
    // A refused commit says why as every writer of users' files does
    // (UserFileReplacement::LastErrorString), a full disk by the system's
    // first word for it. Once the new content went in the answer is S_OK,
    // and the file as written is known to a write scope of the caller's
    // (UserFileWriteScope::Written); should another program have saved into
    // the file since, the document is let go (IsOpen false) rather than
    // read as this document. One exception: a new content that took the
    // file's place as another program changed it, and whose swap could not
    // be undone, is refused (STG_E_NOTCURRENT) though it may be in place,
    // and no later commit writes over it.
    HRESULT Commit();

    void SetReplaceFunction(ReplaceFunction replace);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
