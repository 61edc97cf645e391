#pragma once
// An OLE compound document (structured storage) on Linux: libgsf reads the
// container, and a change rewrites the whole document into a temporary file
// beside it, every storage, stream and class id kept, which is then renamed
// over the original. A failed write or rename leaves the original as it was.
// A document reached through a link is the file the link names: that file
// is replaced, the link stays, and a link leading nowhere is written nothing.
// The link is resolved when the document is opened: a commit lands only on
// the file that was read, and is refused (STG_E_NOTCURRENT) once another
// file took its place or the link leads elsewhere. The new file keeps the
// old one's owner, group and mode; one whose owner or group cannot be kept
// is not replaced (STG_E_ACCESSDENIED).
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
    // What takes the temporary file's place over the original; rename(2) by default.
    using ReplaceFunction = std::function<bool(const QString& temporary, const QString& target)>;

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
    HRESULT Commit();
    // Why the last commit was refused, as a sentence the caller may show;
    // empty after a commit that went in.
    QString CommitError() const;

    void SetReplaceFunction(ReplaceFunction replace);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
