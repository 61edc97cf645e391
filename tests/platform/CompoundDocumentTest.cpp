#include "platform/CompoundDocument.h"

#include "platform/FileClock.h"
#include "platform/InPlaceWrite.h"
#include "platform/UserFileReplacement.h"
#include "support/FileSizeLimit.h"
#include "support/PropertySetBytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CompoundDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("sample.tvrprt");
        ASSERT_TRUE(PropertySetBytes::WriteDocument(m_path, PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
    }
    void TearDown() override
    {
        UserFileReplacement::SetAfterReplaceHook({});
        SetInPlaceWriteHook({});
        FileClock::SetStepForTest(0);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(CompoundDocumentTest, WrittenDocumentReadsBackWithStreamsStoragesAndClassIds)
{
    EXPECT_TRUE(CompoundDocument::IsStorageFile(m_path));
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READ), S_OK);
    EXPECT_EQ(document.ReadStream({"\005SummaryInformation"}), PropertySetBytes::Summary());
    EXPECT_EQ(document.ReadStream({"contents", "PXMODEL"}), QByteArray("model bytes"));
    EXPECT_FALSE(document.ReadStream({"Contents"}).has_value()) << "a storage is no stream";
    EXPECT_FALSE(document.ReadStream({"Missing"}).has_value());
    EXPECT_FALSE(document.ReadStream({"Preview"}, 100).has_value()) << "longer than the limit";
    EXPECT_TRUE(document.HasStorage({"Contents"}));
    EXPECT_EQ(document.ClassId({}), PropertySetBytes::RootClassId());
    EXPECT_EQ(document.ClassId({"Contents"}), PropertySetBytes::ContentsClassId());
    QStringList names = document.ChildNames({});
    names.sort();
    EXPECT_EQ(names, QStringList({"\005DocumentSummaryInformation", "\005SummaryInformation", "Contents",
                                  "Preview"}));
}

TEST_F(CompoundDocumentTest, ChangeRewritesOneStreamAndKeepsEverythingElse)
{
    {
        CompoundDocument document;
        ASSERT_EQ(document.Open(m_path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
        ASSERT_TRUE(document.WriteStream({"Preview"}, QByteArray("new")));
        ASSERT_TRUE(document.WriteStream({"Contents", "Extra"}, QByteArray(70000, 'x')));
        ASSERT_EQ(document.Commit(), S_OK);
        // The open document is the new file from here on.
        EXPECT_EQ(document.ReadStream({"Preview"}), QByteArray("new"));
    }
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READ), S_OK);
    EXPECT_EQ(document.ReadStream({"Preview"}), QByteArray("new"));
    EXPECT_EQ(document.ReadStream({"Contents", "Extra"}), QByteArray(70000, 'x'));
    EXPECT_EQ(document.ReadStream({"Contents", "pxModel"}), QByteArray("model bytes"));
    EXPECT_EQ(document.ReadStream({"\005DocumentSummaryInformation"}), PropertySetBytes::DocumentSummary());
    EXPECT_EQ(document.ClassId({}), PropertySetBytes::RootClassId());
    EXPECT_EQ(document.ClassId({"Contents"}), PropertySetBytes::ContentsClassId());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"sample.tvrprt"}));
}

TEST_F(CompoundDocumentTest, ReadOnlyDocumentRefusesChanges)
{
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READ | STGM_SHARE_DENY_WRITE), S_OK);
    EXPECT_FALSE(document.IsWritable());
    EXPECT_FALSE(document.WriteStream({"Preview"}, QByteArray("x")));
    EXPECT_EQ(document.Commit(), STG_E_ACCESSDENIED);
}

TEST_F(CompoundDocumentTest, NamesTheDirectoryCannotHoldAreRefused)
{
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READWRITE), S_OK);
    for (const QString& name : {QString(), QString(32, 'n'), QString("a/b"), QString("a\\b"), QString("a:b")})
        EXPECT_FALSE(document.WriteStream({name}, QByteArray("x"))) << name.toStdString();
    EXPECT_FALSE(document.WriteStream({"Preview", "Inner"}, QByteArray("x"))) << "a stream is no storage";
    EXPECT_FALSE(document.WriteStream({"Contents"}, QByteArray("x"))) << "a storage is no stream";
    EXPECT_TRUE(document.WriteStream({QString(31, 'n')}, QByteArray("x")));
}

TEST_F(CompoundDocumentTest, WriterExcludesOthersAndSharedReadStillOpens)
{
    CompoundDocument writer;
    ASSERT_EQ(writer.Open(m_path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
    CompoundDocument second;
    EXPECT_EQ(second.Open(m_path, STGM_READ | STGM_SHARE_DENY_WRITE), STG_E_SHAREVIOLATION);
    EXPECT_EQ(second.Open(m_path, STGM_READWRITE), STG_E_SHAREVIOLATION);
    EXPECT_EQ(second.Open(m_path, STGM_READ | STGM_SHARE_DENY_NONE), S_OK);
    writer.Close();
    CompoundDocument third;
    EXPECT_EQ(third.Open(m_path, STGM_READWRITE), S_OK);
}

// A small document is read whole at once, a large one through the file;
// either is read, locked and rewritten alike.
TEST_F(CompoundDocumentTest, SmallAndLargeDocumentsReadLockAndRewriteAlike)
{
    for (const qsizetype bytes : {qsizetype(70000), qsizetype(3) << 20}) {
        const QString path = m_dir.filePath(QStringLiteral("body%1.tvrasm").arg(bytes));
        const QByteArray body(bytes, 'b');
        {
            CompoundDocument made;
            ASSERT_EQ(made.Create(path), S_OK);
            ASSERT_TRUE(made.WriteStream({"Contents", "Body"}, body));
            ASSERT_EQ(made.Commit(), S_OK);
        }
        EXPECT_TRUE(CompoundDocument::IsStorageFile(path)) << bytes;
        {
            CompoundDocument writer;
            ASSERT_EQ(writer.Open(path, STGM_READWRITE), S_OK) << bytes;
            EXPECT_EQ(writer.ReadStream({"Contents", "Body"}), body) << bytes;
            CompoundDocument second;
            EXPECT_EQ(second.Open(path, STGM_READ), STG_E_SHAREVIOLATION) << bytes;
            ASSERT_TRUE(writer.WriteStream({"Preview"}, QByteArray("new")));
            ASSERT_EQ(writer.Commit(), S_OK) << bytes;
            EXPECT_EQ(writer.ReadStream({"Contents", "Body"}), body) << bytes;
        }
        CompoundDocument reader;
        ASSERT_EQ(reader.Open(path, STGM_READ), S_OK) << bytes;
        EXPECT_EQ(reader.ReadStream({"Contents", "Body"}), body) << bytes;
        EXPECT_EQ(reader.ReadStream({"Preview"}), QByteArray("new")) << bytes;
    }
}

TEST_F(CompoundDocumentTest, FailedRenameLeavesTheOriginalAndNoTemporaryFile)
{
    const QByteArray before = FileBytes(m_path);
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READWRITE), S_OK);
    document.SetReplaceFunction([](int, const char*, const char*, unsigned int) {
        errno = EIO;
        return -1;
    });
    ASSERT_TRUE(document.WriteStream({"Preview"}, QByteArray("lost")));
    EXPECT_EQ(document.Commit(), STG_E_WRITEFAULT);
    document.Close();
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"sample.tvrprt"}));
}

TEST_F(CompoundDocumentTest, FailedWriteLeavesTheOriginal)
{
    const QByteArray before = FileBytes(m_path);
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READWRITE), S_OK);
    ASSERT_TRUE(document.WriteStream({"Preview"}, QByteArray(1 << 20, 'w')));

    // The file-size limit makes the write of the temporary file fail for
    // real, whoever runs the test.
    HRESULT result = S_OK;
    {
        const FileSizeLimit limit(256 * 1024);
        ASSERT_TRUE(limit.IsActive());
        result = document.Commit();
    }

    EXPECT_EQ(result, STG_E_WRITEFAULT);
    // Why, as the system said it, for a report several layers up.
    EXPECT_EQ(UserFileReplacement::LastErrorString(), qt_error_string(EFBIG));
    document.Close();
    EXPECT_EQ(FileBytes(m_path), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"sample.tvrprt"}));
}

// A file system of its own for the test, 64 KiB in memory, while it lives;
// IsMounted() is false where this process may not mount one.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString& at) : m_at(QFile::encodeName(at))
    {
        m_mounted = QDir().mkpath(at) && ::mount("tmpfs", m_at.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool IsMounted() const { return m_mounted; }

private:
    QByteArray m_at;
    bool m_mounted = false;
};

TEST_F(CompoundDocumentTest, AFullDiskIsSaidAsTheSystemFirstSaidItAtEveryTry)
{
    // One document, committed again and again as a user would save it
    // after each full disk: the new copy stops at a different byte each
    // time (in the middle of a stream, at a sector's end, while the
    // container's tables go out, at the close). Each try writes anew and
    // says the system's first word for it, never a later step's, nor an
    // earlier try's, nor nothing; once there is room the commit goes in.
    const auto commitBody = [](CompoundDocument& document, qsizetype size) {
        if (!document.WriteStream({"Body"}, QByteArray(size, 'b')))
            return HRESULT(E_FAIL);
        UserFileReplacement::ClearLastError();
        return document.Commit();
    };
    const QByteArray before = FileBytes(m_path);
    {
        CompoundDocument document;
        ASSERT_EQ(document.Open(m_path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
        for (rlim_t limit = 4 * 1024; limit <= 192 * 1024; limit += 4 * 1024 + 512) {
            const std::string label = "a file-size limit of " + std::to_string(limit) + " bytes";
            HRESULT result = S_OK;
            {
                const FileSizeLimit sizeLimit(limit);
                ASSERT_TRUE(sizeLimit.IsActive());
                result = commitBody(document, 200000);
            }
            EXPECT_EQ(result, STG_E_WRITEFAULT) << label;
            EXPECT_EQ(UserFileReplacement::LastErrorString().toStdString(),
                      qt_error_string(EFBIG).toStdString())
                << label;
            EXPECT_EQ(FileBytes(m_path), before) << label;
        }
        ASSERT_EQ(commitBody(document, 200000), S_OK);
    }
    CompoundDocument written;
    ASSERT_EQ(written.Open(m_path, STGM_READ), S_OK);
    EXPECT_EQ(written.ReadStream({"Body"}), QByteArray(200000, 'b'));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"sample.tvrprt"}));

    const QString small = m_dir.filePath("small");
    const SmallFileSystem fileSystem(small);
    if (!fileSystem.IsMounted()) {
        std::printf("note: no file system may be mounted here; a full one is not tried\n");
        return;
    }
    const QString path = small + "/full.doc";
    ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    const QByteArray smallBefore = FileBytes(path);
    const QString fillerPath = small + "/filler";
    CompoundDocument document;
    ASSERT_EQ(document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
    for (int filled = 0; filled <= 48 * 1024; filled += 8 * 1024) {
        const std::string label = std::to_string(filled) + " bytes taken";
        QFile filler(fillerPath);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Truncate)) << label;
        ASSERT_EQ(filler.write(QByteArray(filled, 'f')), filled) << label;
        filler.close();
        EXPECT_EQ(commitBody(document, 200000), STG_E_WRITEFAULT) << label;
        EXPECT_EQ(UserFileReplacement::LastErrorString().toStdString(), qt_error_string(ENOSPC).toStdString())
            << label;
        EXPECT_EQ(FileBytes(path), smallBefore) << label;
    }
    ASSERT_TRUE(QFile::remove(fillerPath));
    EXPECT_EQ(commitBody(document, 20000), S_OK) << "room enough once the filler went";
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList({"full.doc"}));
}

struct stat StatusOf(const QString& path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST_F(CompoundDocumentTest, ACommitWhoseContentWentInSaysSoAndTellsTheFileAsItLeftIt)
{
    // Another program saves into the document right after the new content
    // went in (swapped into its place, or written where it lies for a file
    // of two names), before the commit reads it back. The commit did what
    // it was asked: it answers so, tells the caller the file as it left it
    // (not as the other program made it), and takes nothing of that save
    // for its own document. A save of the same size within the step of
    // the file system's clock (of 20 ms here) in which the new copy was
    // written leaves the file's times as the copy had them: the copy took
    // the file's place only once the clock had passed that step.
    const struct
    {
        const char* label;
        const char* file;
        bool inPlace;
        bool sameSize;
    } cases[] = {
        {"swapped in", "one.tvrprt", false, false},
        {"written in place", "two.tvrprt", true, false},
        {"swapped in, a save of the same size in the clock's step of the write", "three.tvrprt", false, true},
    };
    for (const auto& c : cases) {
        const bool inPlace = c.inPlace;
        const std::string label = c.label;
        const QString path = m_dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
        if (inPlace) {
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".other").constData()),
                0);
        }
        QByteArray save("another program's save");
        struct stat justWritten = {};
        UserFileReplacement::SetAfterReplaceHook([&] {
            justWritten = StatusOf(path);
            if (c.sameSize)
                save = QByteArray(justWritten.st_size, 's');
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(save), save.size());
        });
        CompoundDocument document;
        ASSERT_EQ(document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK) << label;
        ASSERT_TRUE(document.WriteStream({"Preview"}, QByteArray("new")));
        const struct stat read = StatusOf(path);
        HRESULT result = E_FAIL;
        bool wrote = false;
        struct stat told = {};
        {
            const UserFileWriteScope scope(path, path, read.st_dev, read.st_ino, read.st_size, read.st_mtim);
            FileClock::SetStepForTest(c.sameSize ? 20'000'000 : 0);
            result = document.Commit();
            wrote = scope.Wrote();
            told = scope.Written();
        }
        UserFileReplacement::SetAfterReplaceHook({});
        EXPECT_EQ(result, S_OK) << label << ": " << UserFileReplacement::LastErrorString().toStdString();
        ASSERT_TRUE(wrote) << label;
        ASSERT_NE(justWritten.st_ino, ino_t(0)) << label << ": the hook never ran";
        EXPECT_EQ(told.st_dev, justWritten.st_dev) << label;
        EXPECT_EQ(told.st_ino, justWritten.st_ino) << label;
        EXPECT_EQ(told.st_size, justWritten.st_size) << label;
        EXPECT_TRUE(SameTime(told.st_mtim, justWritten.st_mtim)) << label;
        const struct stat now = StatusOf(path);
        EXPECT_TRUE(told.st_size != now.st_size || !FileClock::SameTime(told.st_mtim, now.st_mtim))
            << label << ": told the other program's save";
        EXPECT_EQ(FileBytes(path), save) << label;
        EXPECT_FALSE(document.IsOpen()) << label << ": the other program's save read as the document";
        EXPECT_EQ(document.Commit(), STG_E_REVERTED) << label;
        EXPECT_EQ(FileBytes(path), save) << label;
    }
}

TEST_F(CompoundDocumentTest, AWriteInPlaceThatPutTheOldContentBackMayBeTriedAgain)
{
    // A document of two names is written where it lies. The disk fills
    // half-way through the new content, and the old content goes back with
    // its times, which gives the file a new change time: that is the
    // commit's own doing, no change of another program's. The refusal says
    // the system's reason; tried again with room, the commit goes in.
    ASSERT_EQ(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_path + ".other").constData()),
              0);
    const QByteArray before = FileBytes(m_path);
    CompoundDocument document;
    ASSERT_EQ(document.Open(m_path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
    ASSERT_TRUE(document.WriteStream({"Body"}, QByteArray(200000, 'b')));
    std::optional<FileSizeLimit> full;
    bool putBack = false;
    SetInPlaceWriteHook([&](InPlaceStep step) {
        if (step == InPlaceStep::NewContentPartWritten) {
            const qint64 now = StatusOf(m_path).st_size;
            full.emplace(rlim_t(std::max<qint64>(before.size(), now)));
            ASSERT_TRUE(full->IsActive());
        } else if (step == InPlaceStep::OldContentPutBack) {
            // Room again from here on.
            full.reset();
            putBack = true;
        }
    });
    UserFileReplacement::ClearLastError();
    EXPECT_EQ(document.Commit(), STG_E_WRITEFAULT);
    SetInPlaceWriteHook({});
    full.reset();
    ASSERT_TRUE(putBack);
    EXPECT_EQ(UserFileReplacement::LastErrorString().toStdString(), qt_error_string(EFBIG).toStdString());
    EXPECT_EQ(FileBytes(m_path), before);

    EXPECT_EQ(document.Commit(), S_OK) << UserFileReplacement::LastErrorString().toStdString();
    document.Close();
    CompoundDocument written;
    ASSERT_EQ(written.Open(m_path + ".other", STGM_READ), S_OK);
    EXPECT_EQ(written.ReadStream({"Body"}), QByteArray(200000, 'b'));
}

TEST_F(CompoundDocumentTest, FilesThatAreNoCompoundDocumentDoNotOpen)
{
    const QString text = m_dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'a'));
    file.close();

    CompoundDocument document;
    EXPECT_EQ(document.Open(text, STGM_READ), STG_E_INVALIDHEADER);
    EXPECT_EQ(document.Open(m_dir.filePath("missing.tvrprt"), STGM_READ), STG_E_FILENOTFOUND);
    EXPECT_EQ(document.Open(QString(), STGM_READ), STG_E_INVALIDFUNCTION);
    EXPECT_FALSE(CompoundDocument::IsStorageFile(text));
    EXPECT_FALSE(document.IsOpen());
}

} // namespace
