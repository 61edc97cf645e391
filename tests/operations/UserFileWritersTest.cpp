// Every writer of a user's file lands only on the file it found: a link
// pointed at another file while the writer works is refused, said so, and
// neither file is touched. The file written keeps its owner, group and
// mode, and one whose owner cannot be kept is left as it is.

#include "model/kestStdioFile.h"
#include "operations/kestOriginalFile.h"
#include "platform/CompoundDocument.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace userfilewriters {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeDocument(const QString& path, const QByteArray& which)
{
    CompoundDocument document;
    return document.Create(path) == S_OK && document.WriteStream({"Which"}, which) && document.Commit() == S_OK;
}

void pointLink(const QString& link, const QString& target)
{
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// One writer of a user's file: what it is given to start with, and its
// steps. read runs first (it opens or resolves the file), then the test
// may act, then write finishes the job; write returns the refusal the
// caller would show, empty when the writer says it wrote the file.
struct Writer
{
    const char* name;
    std::function<bool(const QString& path, const QByteArray& which)> make;
    std::function<void(const QString& path)> read;
    std::function<QString(const QString& path)> write;
    // Whether the link may be pointed elsewhere only from inside the
    // writer's last step (no step of its own lies between reading and writing).
    bool repointInside;
};

struct WriterState
{
    std::unique_ptr<CompoundDocument> document;
    std::unique_ptr<kestOriginalFile> original;
};

// A compound document written as the bulk check-in writes it: a stream
// changed and committed.
QString commitDocument(CompoundDocument& document)
{
    if (!document.WriteStream({"Which"}, "written"))
        return "no stream written";
    const HRESULT hr = document.Commit();
    if (hr == S_OK)
        return QString();
    return document.CommitError().isEmpty() ? QStringLiteral("refused without a reason") : document.CommitError();
}

std::vector<Writer> writers(WriterState& state)
{
    return {
        {"compound document",
         writeDocument,
         [&state](const QString& path) {
             state.document = std::make_unique<CompoundDocument>();
             ASSERT_EQ(state.document->Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
         },
         [&state](const QString&) {
             const QString refusal = commitDocument(*state.document);
             state.document.reset();
             return refusal;
         },
         false},
        {"whole-file save",
         writeBytes,
         {},
         [](const QString& path) {
             QString error;
             if (SaveWholeFile(path, "written", &error))
                 return QString();
             return error.isEmpty() ? QStringLiteral("refused without a reason") : error;
         },
         true},
        {"code-page conversion",
         [](const QString& path, const QByteArray& which) {
             // Text in the code page, without the mark: the reader converts it.
             return writeBytes(path, "table\t" + which + "\r\n");
         },
         {},
         [](const QString& path) {
             kestStdioFile file;
             const int opened = file.Open(path);
             return opened == 0 ? QString() : QStringLiteral("error %1").arg(opened);
         },
         true},
        {"kept original",
         writeDocument,
         [&state](const QString& path) {
             state.original = std::make_unique<kestOriginalFile>(path);
             ASSERT_TRUE(state.original->Keep());
         },
         [&state](const QString& path) {
             QString refusal;
             {
                 const UserFileWriteScope keptOnly = state.original->WriteScope();
                 CompoundDocument document;
                 refusal = document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) == S_OK
                               ? commitDocument(document)
                               : QStringLiteral("not opened");
                 state.original->NoteWritten(keptOnly);
             }
             if (refusal.isEmpty())
                 return refusal;
             // A refused write leaves nothing to put back, and no original
             // lying about.
             EXPECT_FALSE(state.original->IsWritten());
             EXPECT_FALSE(state.original->LeadsToWritten());
             EXPECT_EQ(state.original->Restore(), kestOriginalFile::NotWritten);
             state.original.reset();
             return refusal;
         },
         false},
    };
}


class UserFileWritersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath();
        for (const char* folder : {"a", "b", "load"})
            ASSERT_TRUE(QDir(m_root).mkpath(folder));
    }
    void TearDown() override { UserFileReplacement::SetBeforeReplaceHook({}); }

    QStringList entries(const char* folder) const
    {
        QStringList names = QDir(m_root + "/" + folder)
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(UserFileWritersTest, ALinkPointedAtAnotherFileBetweenTheReadAndTheWriteIsRefused)
{
    WriterState state;
    for (const Writer& writer : writers(state)) {
        const std::string label = writer.name;
        const QString a = m_root + "/a/part.tvrprt";
        const QString b = m_root + "/b/part.tvrprt";
        const QString link = m_root + "/load/part.tvrprt";
        ASSERT_TRUE(writer.make(a, "A")) << label;
        ASSERT_TRUE(writer.make(b, "B")) << label;
        const QByteArray aBefore = FileBytes(a);
        const QByteArray bBefore = FileBytes(b);
        pointLink(link, a);
        if (writer.read)
            writer.read(link);
        if (writer.repointInside)
            UserFileReplacement::SetBeforeReplaceHook([&] { pointLink(link, b); });
        else
            pointLink(link, b);
        const QString refusal = writer.write(link);
        UserFileReplacement::SetBeforeReplaceHook({});
        EXPECT_FALSE(refusal.isEmpty()) << label << ": the writer said it wrote the file";
        EXPECT_EQ(FileBytes(a), aBefore) << label;
        EXPECT_EQ(FileBytes(b), bBefore) << label;
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), b) << label;
        // Nothing left beside either file.
        EXPECT_EQ(entries("a"), QStringList{"part.tvrprt"}) << label;
        EXPECT_EQ(entries("b"), QStringList{"part.tvrprt"}) << label;
        QFile::remove(a);
        QFile::remove(b);
    }
}

TEST_F(UserFileWritersTest, AFileReplacedByAnotherBeforeTheWriteIsRefused)
{
    // No link at all: the user saved the file by a rename while the writer
    // worked, and that save stays.
    WriterState state;
    for (const Writer& writer : writers(state)) {
        const std::string label = writer.name;
        const QString path = m_root + "/a/part.tvrprt";
        const QString saved = m_root + "/b/saved.tvrprt";
        ASSERT_TRUE(writer.make(path, "A")) << label;
        ASSERT_TRUE(writer.make(saved, "the user's save")) << label;
        const QByteArray save = FileBytes(saved);
        const auto userSaves = [&] {
            ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
        };
        if (writer.read)
            writer.read(path);
        if (writer.repointInside)
            UserFileReplacement::SetBeforeReplaceHook(userSaves);
        else
            userSaves();
        const QString refusal = writer.write(path);
        UserFileReplacement::SetBeforeReplaceHook({});
        EXPECT_FALSE(refusal.isEmpty()) << label << ": the writer said it wrote the file";
        EXPECT_EQ(FileBytes(path), save) << label;
        EXPECT_EQ(entries("a"), QStringList{"part.tvrprt"}) << label;
        QFile::remove(path);
    }
}

TEST_F(UserFileWritersTest, TheFileWrittenKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test can give the file another owner";
    WriterState state;
    for (const Writer& writer : writers(state)) {
        for (const bool throughLink : {false, true}) {
            const std::string label = std::string(writer.name) + (throughLink ? " through a link" : "");
            const QString path = m_root + "/a/part.tvrprt";
            const QString link = m_root + "/load/part.tvrprt";
            ASSERT_TRUE(writer.make(path, "A")) << label;
            const QByteArray before = FileBytes(path);
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
            const QString named = throughLink ? link : path;
            if (throughLink)
                pointLink(link, path);
            if (writer.read)
                writer.read(named);
            EXPECT_EQ(writer.write(named), QString()) << label;
            if (state.original) {
                state.original->Discard();
                state.original.reset();
            }
            const struct stat after = statOf(path);
            EXPECT_NE(FileBytes(path), before) << label << ": not written";
            EXPECT_EQ(after.st_uid, 1000u) << label;
            EXPECT_EQ(after.st_gid, 1000u) << label;
            EXPECT_EQ(after.st_mode & 07777, 0640u) << label;
            QFile::remove(path);
            QFile::remove(link);
        }
    }
}

TEST_F(UserFileWritersTest, AFileWhoseOwnerCannotBeKeptIsLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test writes as another user";
    // A file of user 1000 that anyone may write, in a folder anyone may
    // write: written by user 65534, a new file would be that user's.
    ASSERT_EQ(::chmod(QFile::encodeName(m_root + "/a").constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_root).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    WriterState state;
    for (const Writer& writer : writers(state)) {
        if (!writer.repointInside && !QByteArray(writer.name).startsWith("compound"))
            continue; // the kept original needs a hard link or a copy of the user's own
        const std::string label = writer.name;
        const QString path = m_root + "/a/part.tvrprt";
        ASSERT_TRUE(writer.make(path, "A")) << label;
        const QByteArray before = FileBytes(path);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            if (writer.read)
                writer.read(path);
            ::_exit(writer.write(path).isEmpty() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": the writer said it wrote the file";
        const struct stat after = statOf(path);
        EXPECT_EQ(FileBytes(path), before) << label;
        EXPECT_EQ(after.st_uid, 1000u) << label;
        EXPECT_EQ(entries("a"), QStringList{"part.tvrprt"}) << label;
        QFile::remove(path);
    }
}

} // namespace userfilewriters
