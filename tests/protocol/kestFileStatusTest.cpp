/*
 * Checks kestFileStatus, the record of whether a path exists, its size and its modified and
 * created times, as GetStatus and GetFileStatus fill it. Helpers write files and set modification
 * times directly with utimensat, so the expected seconds are exact. The kestFileStatusCreation
 * fixture replaces FileCreationTime's seams with a fake file-system magic, birth time and
 * attribute reader, and has to restore them so later tests see the real system. Table cases run in
 * loops and stream their name into each expectation, so a failure names its row.
 */
#include "protocol/kestFileStatus.h"

#include "platform/FileCreationTime.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Creates or truncates name in dir and returns the full path. A failed open is only an expectation
// failure, so the test goes on and the checks that follow show the problem; the QFile closes when
// the helper returns.
QString makeFile(const QDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// Set by name, as a folder or a pipe takes it too.
void setModified(const QString& path, qint64 seconds)
{
    // UTIME_OMIT leaves the access time as it is; the second entry sets the modification time to
    // whole seconds with zero nanoseconds, so GetModifiedTime can be compared exactly.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    // Flags 0 follows symlinks. ASSERT in a void helper returns only from the helper, not from the
    // calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(kestFileStatus, NewRecordHasNoTimesAndMissingPathOnlyMarksQueried)
{
    kestFileStatus status;
    EXPECT_FALSE(status.IsQueried());
    EXPECT_FALSE(status.Exists());
    EXPECT_EQ(status.GetModifiedTime(), -1);
    EXPECT_EQ(status.GetCreatedTime(), -1);
    EXPECT_EQ(status.GetSize(), 0u);

    QTemporaryDir dir;
    // On a missing path GetStatus returns false, yet marks the record queried and leaves the
    // default -1 times and size 0. An empty path is refused the same way.
    EXPECT_FALSE(kestFileStatus::GetStatus(QDir(dir.path()).filePath("missing"), &status));
    EXPECT_TRUE(status.IsQueried());
    EXPECT_FALSE(status.Exists());
    EXPECT_EQ(status.GetModifiedTime(), -1);
    EXPECT_EQ(status.GetCreatedTime(), -1);
    EXPECT_EQ(status.GetSize(), 0u);
    EXPECT_FALSE(kestFileStatus::GetStatus(QString(), &status));
}

TEST(kestFileStatus, FileReportsSizeAndTimes)
{
    QTemporaryDir dir;
    const QString path = makeFile(QDir(dir.path()), "a.txt", "hello");
    // A fixed past time makes the check independent of when the file was written.
    setModified(path, 1300000000);

    const kestFileStatus status = kestFileStatus::GetFileStatus(path);
    EXPECT_TRUE(status.IsQueried());
    EXPECT_TRUE(status.Exists());
    EXPECT_EQ(status.GetSize(), 5u);
    EXPECT_EQ(status.GetModifiedTime(), 1300000000);
    // GetModified must wrap the same seconds as a CTime, and GetCreated must match GetCreatedTime
    // in the same way.
    EXPECT_EQ(status.GetModified(), CTime(1300000000));
    // Creation is never unknown for a file that exists.
    EXPECT_GT(status.GetCreatedTime(), 0);
    EXPECT_EQ(status.GetCreated().GetTime(), status.GetCreatedTime());

    // The copy must carry size, modified time and existence.
    const kestFileStatus copy(status);
    EXPECT_EQ(copy.GetSize(), 5u);
    EXPECT_EQ(copy.GetModifiedTime(), 1300000000);
    EXPECT_TRUE(copy.Exists());
}

TEST(kestFileStatus, FolderExistsWithSizeZero)
{
    QTemporaryDir dir;
    kestFileStatus status;
    // A folder counts as existing, and its size is reported as 0 whatever the file system says for
    // a directory entry.
    EXPECT_TRUE(kestFileStatus::GetStatus(dir.path(), &status));
    EXPECT_TRUE(status.Exists());
    EXPECT_EQ(status.GetSize(), 0u);
    EXPECT_TRUE(kestFileStatus::FileExists(dir.path()));
}

TEST(kestFileStatus, RefillForVanishedPathKeepsEarlierValues)
{
    QTemporaryDir dir;
    const QString path = makeFile(QDir(dir.path()), "gone.bin", "123");
    setModified(path, 1200000000);
    kestFileStatus status;
    ASSERT_TRUE(kestFileStatus::GetStatus(path, &status));
    ASSERT_TRUE(QFile::remove(path));

    // Refilling the same record after the file is gone returns false and clears Exists, but keeps
    // size 3 and the first modified time. Callers must check Exists before they trust the other
    // fields.
    EXPECT_FALSE(kestFileStatus::GetStatus(path, &status));
    EXPECT_FALSE(status.Exists());
    EXPECT_EQ(status.GetSize(), 3u);
    EXPECT_EQ(status.GetModifiedTime(), 1200000000);
}

TEST(kestFileStatus, NullRecordAnswersExistence)
{
    QTemporaryDir dir;
    const QString file = makeFile(QDir(dir.path()), "f", "x");
    // With a null record, GetStatus must give the same answer as FileExists for a file, a missing
    // path, a folder and an empty path.
    const QString missing = QDir(dir.path()).filePath("none");
    for (const QString& path : {file, missing, dir.path(), QString()})
        EXPECT_EQ(kestFileStatus::GetStatus(path, nullptr), kestFileStatus::FileExists(path)) << path.toStdString();
    EXPECT_TRUE(kestFileStatus::FileExists(file));
    EXPECT_FALSE(kestFileStatus::FileExists(missing));
}

// A size past 4 GiB is kept whole; the 32-bit wire form refuses it rather
// than sending the truncated low bits.
TEST(kestFileStatus, LargeFileKeepsWholeSizeAndWireRefusesIt)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("large.bin");
    struct Case
    {
        qint64 size;
        int code;
    };
    // 0xFFFFFFFF is the largest size that fits 32 bits, so it passes with code 0. One byte more,
    // or 5368709120 (5 × 1073741824), must be refused with FileTooLargeForWire.
    const Case cases[] = {
        {qint64(0xFFFFFFFF), 0},
        {qint64(0x100000000), kestFileStatus::FileTooLargeForWire},
        {qint64(5368709120), kestFileStatus::FileTooLargeForWire},
    };
    for (const Case& c : cases) {
        {
            // WriteOnly truncates on each round before the resize, and the inner block closes the
            // file before its status is read.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Sparse: no disk space is used.
            ASSERT_TRUE(file.resize(c.size));
        }
        const kestFileStatus status = kestFileStatus::GetFileStatus(path);
        EXPECT_EQ(status.GetSize(), quint64(c.size));
        // wire starts at 7 so the next check shows two things: a refused size leaves the output
        // untouched, and an accepted one writes exactly the size.
        quint32 wire = 7;
        EXPECT_EQ(status.GetWireSize(wire), c.code) << c.size;
        EXPECT_EQ(wire, c.code ? 7u : quint32(c.size));
    }
}

namespace {

// File systems by the magic numbers fstatfs gives.
constexpr unsigned long kFuseMagic = 0x65735546;
constexpr unsigned long kCifsMagic = 0xff534d42;
constexpr unsigned long kExt4Magic = 0xef53;

// The system's own look at the file is replaced: it reports a birth time
// or none, and the file's creation-time attribute is answered from the test.
class kestFileStatusCreation : public ::testing::Test
{
protected:
    // Puts the real seams back even when an ASSERT leaves a case before the loop's own restore.
    void TearDown() override { lookAsTheSystem(); }
    void lookAs(unsigned long magic, std::optional<qint64> birth, const QByteArray& attribute)
    {
        // The first callable answers the file-system magic for any descriptor, and the writer slot
        // is left empty. The reader records each attribute name asked for; for an empty attribute
        // it fails with ENODATA, otherwise it fills value and returns its length.
        FileCreationTime::SetSeam(
            {[magic](int) { return magic; },
             {},
             [this, attribute](int, const QByteArray& name, QByteArray& value) -> ssize_t {
                 m_asked << name;
                 if (attribute.isEmpty()) {
                     errno = ENODATA;
                     return -1;
                 }
                 value = attribute;
                 return value.size();
             }});
        // Answers the same birth time for every path; nullopt means the system reports none.
        FileCreationTime::SetBirthTimeSeam([birth](const QByteArray&) { return birth; });
    }
    static void lookAsTheSystem()
    {
        FileCreationTime::SetSeam({});
        FileCreationTime::SetBirthTimeSeam({});
    }
    // Attribute names the code under test asked for, in order; cleared before each case.
    QList<QByteArray> m_asked;
};

// 2010-01-01 00:00:00 UTC.
constexpr qint64 kCreated = 1262304000;
constexpr qint64 kModified = 1300000000;

// Builds the raw 8 bytes an attribute would hold: the FILETIME of seconds joined into one 64-bit
// tick count, in little-endian order when asked, otherwise in host order.
QByteArray ticksOf(qint64 seconds, bool littleEndian)
{
    const FILETIME time = FileTimeFromUnixTime(seconds);
    quint64 ticks = (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (littleEndian)
        ticks = qToLittleEndian(ticks);
    return QByteArray(reinterpret_cast<const char*>(&ticks), sizeof ticks);
}

} // namespace

// Where the system reports no birth time, the creation time the file keeps
// in its attribute (ntfs-3g's, an SMB share's) is the one sent; only where
// neither is kept does the last write stand in. A pipe is never opened to
// wait for a writer, and its attribute is never asked; a folder's is.
TEST_F(kestFileStatusCreation, TheCreationTimeKeptBesideTheBirthTimeIsTaken)
{
    enum Kind
    {
        File,
        Pipe,
        Folder
    };
    // created is the expected answer: kCreated where the attribute is used, kModified where the
    // last write stands in, or the reported birth time when there is one.
    const struct
    {
        const char* what;
        Kind kind;
        unsigned long magic;
        std::optional<qint64> birth;
        QByteArray attribute;
        qint64 created;
        const char* asked; // the attribute asked; empty: none
    } cases[] = {
        {"ntfs-3g keeps it", File, kFuseMagic, std::nullopt, ticksOf(kCreated, true), kCreated,
         "system.ntfs_crtime"},
        {"an SMB share keeps it", File, kCifsMagic, std::nullopt, ticksOf(kCreated, false), kCreated,
         "user.cifs.creationtime"},
        {"a FUSE file that keeps none", File, kFuseMagic, std::nullopt, {}, kModified, "system.ntfs_crtime"},
        {"Linux's own, without a birth time", File, kExt4Magic, std::nullopt, ticksOf(kCreated, true),
         kModified, ""},
        {"a birth time reported", File, kFuseMagic, qint64(1000000000), ticksOf(kCreated, true), 1000000000,
         ""},
        {"a folder on ntfs-3g", Folder, kFuseMagic, std::nullopt, ticksOf(kCreated, true), kCreated,
         "system.ntfs_crtime"},
        {"a pipe on ntfs-3g", Pipe, kFuseMagic, std::nullopt, ticksOf(kCreated, true), kModified, ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A fresh folder per case lets the file, the pipe and the folder share one name.
        QString path = QDir(dir.path()).filePath("part.tvrprt");
        if (c.kind == Pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << c.what;
        else if (c.kind == Folder)
            ASSERT_TRUE(QDir(dir.path()).mkdir("part.tvrprt")) << c.what;
        else
            makeFile(QDir(dir.path()), "part.tvrprt", "solid");
        // Every kind gets the same modification time, so kModified is a known fallback.
        setModified(path, kModified);
        m_asked.clear();
        // The seams are in place only around GetFileStatus, so making and removing the case's
        // entries uses the real system.
        lookAs(c.magic, c.birth, c.attribute);
        const kestFileStatus status = kestFileStatus::GetFileStatus(path);
        lookAsTheSystem();
        EXPECT_TRUE(status.Exists()) << c.what;
        EXPECT_EQ(status.GetModifiedTime(), kModified) << c.what;
        EXPECT_EQ(status.GetCreatedTime(), c.created) << c.what;
        // An empty asked string expects no attribute read at all: the ext4 case, the reported
        // birth time and the pipe.
        EXPECT_EQ(m_asked, *c.asked ? QList<QByteArray>{c.asked} : QList<QByteArray>{}) << c.what;
    }
}
