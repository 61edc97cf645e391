/*
 * Holds the vault's files in one map under one mutex, keyed by a kind plus lowercased names. Each
 * upload gets a release time and an entry in a min-heap. Before each upload is stored or booked,
 * releaseStaleUploads drops the uploads whose time passed without a Put registering them. While
 * bytes are kept, ReserveUpload and ReleaseUpload book room for uploads before they arrive. A file
 * without kept bytes reads back through Fill as a repeating pattern.
 */
#include "testvault/TestVaultFileStore.h"

#include <chrono>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Parts joined by a character no name on the wire is expected to hold; a
// name that holds it still only forms a different key.
QString joinKey(const char* kind, std::initializer_list<QString> parts)
{
    // Each part is lowercased and preceded by 0x1F, so "revision" with "Doc" and "A" becomes
    // revision, separator, doc, separator, a.
    QString key = QLatin1String(kind);
    for (const QString& part : parts) {
        key += QChar(0x1F);
        key += part.toLower();
    }
    return key;
}

} // namespace

TestVaultFile TestVaultFile::FromBytes(const QByteArray& bytes)
{
    TestVaultFile file;
    // Kept stays true, so Fill hands back these bytes.
    file.Size = bytes.size();
    file.Bytes = bytes;
    return file;
}

namespace {

// The pattern repeats every kPatternPeriod bytes, so it is filled by copies.
constexpr qint64 kPatternPeriod = 65536;

const QByteArray& patternTable()
{
    // The table is built once, on first use, and shared; C++ runs this static initialisation only
    // once across threads.
    static const QByteArray table = [] {
        QByteArray bytes(kPatternPeriod, Qt::Uninitialized);
        for (qint64 i = 0; i < kPatternPeriod; ++i)
            bytes[i] = char(quint8(i * 131 + (i >> 8)));
        return bytes;
    }();
    return table;
}

} // namespace

char TestVaultFile::PatternAt(qint64 offset)
{
    return patternTable()[offset % kPatternPeriod];
}

void TestVaultFile::Fill(char* out, qint64 offset, qint64 count) const
{
    // Copies what the kept bytes hold from offset and zeroes the rest. For 10 bytes at offset 8
    // with count 5, that copies 2 bytes and zeroes 3; an offset past the end gives only zeros.
    if (Kept) {
        const qint64 available = qBound<qint64>(0, Bytes.size() - offset, count);
        if (available > 0)
            std::memcpy(out, Bytes.constData() + offset, size_t(available));
        if (available < count)
            std::memset(out + available, 0, size_t(count - available));
        return;
    }
    const QByteArray& table = patternTable();
    // Without kept bytes, copies the table in pieces that each run to the end of a period. Offset
    // 65530 with count 10 copies 6 bytes from 65530, then 4 from 0.
    for (qint64 done = 0; done < count;) {
        const qint64 at = (offset + done) % kPatternPeriod;
        const qint64 piece = qMin(count - done, kPatternPeriod - at);
        std::memcpy(out + done, table.constData() + at, size_t(piece));
        done += piece;
    }
}

QString TestVaultFileStore::UploadKey(const QString& name)
{
    return joinKey("upload", {name});
}

QString TestVaultFileStore::RevisionKey(const QString& doc, const QString& rev)
{
    return joinKey("revision", {doc, rev});
}

QString TestVaultFileStore::AssociatedKey(const QString& doc, const QString& rev, const QString& ext)
{
    return joinKey("associated", {doc, rev, ext});
}

QString TestVaultFileStore::UpdaterKey(const QString& name)
{
    return joinKey("updater", {name});
}

void TestVaultFileStore::SetKeepBytes(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepBytes = keep;
}

bool TestVaultFileStore::KeepsBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_keepBytes;
}

void TestVaultFileStore::Put(const QString& key, const TestVaultFile& file)
{
    std::lock_guard lock(m_mutex);
    // A file put under its own key is registered, whatever it came from.
    TestVaultFile kept = file;
    // ReleaseAtMs -1 stops releaseStaleUploads from ever dropping this file, even while a heap
    // entry for the key remains.
    kept.ReleaseAtMs = -1;
    m_files.insert(key, kept);
}

namespace {

qint64 nowMs()
{
    // Uses the steady clock, so a change of the wall clock neither shortens nor lengthens the
    // grace.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TestVaultFileStore::PutUpload(const QString& name, const TestVaultFile& file)
{
    std::lock_guard lock(m_mutex);
    releaseStaleUploads();
    TestVaultFile upload = file;
    // A later upload of the same name replaces the file and gets a later time. When the older heap
    // entry comes due, it finds a time not yet passed and leaves the newer file alone.
    upload.ReleaseAtMs = nowMs() + m_uploadGraceMs;
    m_uploadsDue.emplace(upload.ReleaseAtMs, UploadKey(name));
    m_files.insert(UploadKey(name), upload);
}

void TestVaultFileStore::SetUploadGrace(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_uploadGraceMs = milliseconds;
}

void TestVaultFileStore::releaseStaleUploads()
{
    const qint64 now = nowMs();
    // The heap's top holds the soonest time, so the loop stops at the first entry that is not yet
    // due.
    while (!m_uploadsDue.empty() && m_uploadsDue.top().first <= now) {
        const auto [due, key] = m_uploadsDue.top();
        m_uploadsDue.pop();
        const auto it = m_files.find(key);
        // The file is erased only while it is still an unregistered upload whose own time has
        // passed; otherwise only the heap entry is discarded.
        if (it != m_files.end() && it->ReleaseAtMs >= 0 && it->ReleaseAtMs <= now)
            m_files.erase(it);
    }
}

bool TestVaultFileStore::ReserveUpload(qint64 size)
{
    std::lock_guard lock(m_mutex);
    releaseStaleUploads();
    // A store that keeps only sizes books nothing and accepts an upload of any size.
    if (!m_keepBytes)
        return true;
    if (size > kMaxKeptFile)
        return false;
    // Room in use is every stored file's bytes plus the bookings not yet released.
    qint64 kept = m_reserved;
    for (const TestVaultFile& file : std::as_const(m_files))
        kept += file.Bytes.size();
    if (kept + size > kMaxKeptTotal)
        return false;
    m_reserved += size;
    return true;
}

void TestVaultFileStore::ReleaseUpload(qint64 size)
{
    std::lock_guard lock(m_mutex);
    // Mirrors ReserveUpload, which books only while bytes are kept. The balance is clamped at 0,
    // so releasing more than was booked never leaves it negative.
    if (m_keepBytes)
        m_reserved = std::max<qint64>(0, m_reserved - size);
}

bool TestVaultFileStore::Find(const QString& key, TestVaultFile* file) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd())
        return false;
    // A null file only tests whether the key is present.
    if (file)
        *file = *it;
    return true;
}

bool TestVaultFileStore::Take(const QString& key, TestVaultFile* file)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find(key);
    if (it == m_files.end())
        return false;
    if (file)
        *file = *it;
    m_files.erase(it);
    return true;
}

void TestVaultFileStore::Remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_files.remove(key);
}

void TestVaultFileStore::Clear()
{
    std::lock_guard lock(m_mutex);
    m_files.clear();
}

QStringList TestVaultFileStore::Keys() const
{
    std::lock_guard lock(m_mutex);
    return m_files.keys();
}

void TestVaultFileStore::RenameDocument(const QString& oldName, const QString& newName)
{
    std::lock_guard lock(m_mutex);
    for (const char* kind : {"revision", "associated"}) {
        // The trailing separator makes the prefix match the old name exactly, not a longer name it
        // begins, so "doc" does not move the files of "doc2". The rest of each key, holding the
        // revision and extension, is kept.
        const QString from = joinKey(kind, {oldName}) + QChar(0x1F);
        const QString to = joinKey(kind, {newName}) + QChar(0x1F);
        // keys() returns a copy, so inserting and taking inside the loop is allowed. A file
        // already under the new key is replaced.
        for (const QString& key : m_files.keys()) {
            if (key.startsWith(from))
                m_files.insert(to + key.mid(from.size()), m_files.take(key));
        }
    }
}
