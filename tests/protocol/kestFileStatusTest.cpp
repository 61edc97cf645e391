#include "protocol/kestFileStatus.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString makeFile(const QDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

void setModified(const QString& path, qint64 seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFile::FileModificationTime));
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
    setModified(path, 1300000000);

    const kestFileStatus status = kestFileStatus::GetFileStatus(path);
    EXPECT_TRUE(status.IsQueried());
    EXPECT_TRUE(status.Exists());
    EXPECT_EQ(status.GetSize(), 5u);
    EXPECT_EQ(status.GetModifiedTime(), 1300000000);
    EXPECT_EQ(status.GetModified(), CTime(1300000000));
    // Creation is never unknown for a file that exists.
    EXPECT_GT(status.GetCreatedTime(), 0);
    EXPECT_EQ(status.GetCreated().GetTime(), status.GetCreatedTime());

    const kestFileStatus copy(status);
    EXPECT_EQ(copy.GetSize(), 5u);
    EXPECT_EQ(copy.GetModifiedTime(), 1300000000);
    EXPECT_TRUE(copy.Exists());
}

TEST(kestFileStatus, FolderExistsWithSizeZero)
{
    QTemporaryDir dir;
    kestFileStatus status;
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

    EXPECT_FALSE(kestFileStatus::GetStatus(path, &status));
    EXPECT_FALSE(status.Exists());
    EXPECT_EQ(status.GetSize(), 3u);
    EXPECT_EQ(status.GetModifiedTime(), 1200000000);
}

TEST(kestFileStatus, NullRecordAnswersExistence)
{
    QTemporaryDir dir;
    const QString file = makeFile(QDir(dir.path()), "f", "x");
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
    const Case cases[] = {
        {qint64(0xFFFFFFFF), 0},
        {qint64(0x100000000), kestFileStatus::FileTooLargeForWire},
        {qint64(5368709120), kestFileStatus::FileTooLargeForWire},
    };
    for (const Case& c : cases) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Sparse: no disk space is used.
            ASSERT_TRUE(file.resize(c.size));
        }
        const kestFileStatus status = kestFileStatus::GetFileStatus(path);
        EXPECT_EQ(status.GetSize(), quint64(c.size));
        quint32 wire = 7;
        EXPECT_EQ(status.GetWireSize(wire), c.code) << c.size;
        EXPECT_EQ(wire, c.code ? 7u : quint32(c.size));
    }
}
