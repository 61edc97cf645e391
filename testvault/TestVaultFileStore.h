#pragma once
// The files the test vault holds: uploads waiting for the request that
// registers them, the file of each revision, the files kept beside a
// revision by extension, and the client updater. Names from the wire only
// ever key a map (compared without regard to case); nothing here touches the
// file system.
//
// A store that keeps no bytes remembers only each file's size and hands out
// a fixed pattern of that size, so transfers of any length can run through
// the server without holding the file.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <queue>
#include <utility>
#include <vector>

struct TestVaultFile
{
    qint64 Size = 0;
    // The contents while the store keeps bytes; empty otherwise.
    QByteArray Bytes;
    bool Kept = true;
    // The two times a download answers ahead of the size.
    qint32 Time1 = 0;
    qint32 Time2 = 0;
    // For an upload no request registered yet: when it is released (steady
    // clock, ms); -1 for every other file.
    qint64 ReleaseAtMs = -1;

    static TestVaultFile FromBytes(const QByteArray& bytes);
    // count bytes of the contents from offset: the kept bytes, or the pattern.
    void Fill(char* out, qint64 offset, qint64 count) const;
    // The pattern byte a file without kept bytes holds at offset.
    static char PatternAt(qint64 offset);
};

class TestVaultFileStore
{
public:
    // The largest upload a store that keeps bytes accepts, and the most it
    // holds in all: a long-running server must not be filled by uploads that
    // no request ever registers.
    static constexpr qint64 kMaxKeptFile = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxKeptTotal = 1024LL * 1024 * 1024;
    static inline const QString kUpdaterName = QStringLiteral("latest\\kestUpdater.exe");

    static QString UploadKey(const QString& name);
    static QString RevisionKey(const QString& doc, const QString& rev);
    static QString AssociatedKey(const QString& doc, const QString& rev, const QString& ext);
    static QString UpdaterKey(const QString& name);

    // Off: files keep their size only (for transfers larger than memory).
    void SetKeepBytes(bool keep);
    bool KeepsBytes() const;

    void Put(const QString& key, const TestVaultFile& file);
    // An upload, kept for the request that registers it only until the
    // grace after its connection has passed: an upload whose check-in never
    // comes must not hold its room for good.
    static constexpr int kDefaultUploadGraceMs = 5000;
    void PutUpload(const QString& name, const TestVaultFile& file);
    void SetUploadGrace(int milliseconds);
    // Books room for an upload of size bytes before it is received: false
    // when it is larger than one file may be or the store has no room left.
    // Every booking that succeeded is released once the upload was stored
    // or abandoned.
    bool ReserveUpload(qint64 size);
    void ReleaseUpload(qint64 size);
    bool Find(const QString& key, TestVaultFile* file) const;
    // Find and remove.
    bool Take(const QString& key, TestVaultFile* file);
    void Remove(const QString& key);
    void Clear();
    QStringList Keys() const;
    // The files of a renamed document's revisions follow it.
    void RenameDocument(const QString& oldName, const QString& newName);

    void SetUpdater(const QByteArray& bytes)
    {
        Put(UpdaterKey(kUpdaterName), TestVaultFile::FromBytes(bytes));
    }

private:
    // Drops the uploads whose grace has passed; the lock is held.
    void releaseStaleUploads();

    mutable std::mutex m_mutex;
    bool m_keepBytes = true;
    qint64 m_reserved = 0;
    int m_uploadGraceMs = kDefaultUploadGraceMs;
    QHash<QString, TestVaultFile> m_files;
    // The uploads by the time their grace ends, soonest first: releasing
    // looks at the due ones only, not at every stored file on each upload.
    // An entry whose file has since gone, been kept or been sent again is
    // passed over.
    std::priority_queue<std::pair<qint64, QString>, std::vector<std::pair<qint64, QString>>,
                        std::greater<std::pair<qint64, QString>>>
        m_uploadsDue;
};
