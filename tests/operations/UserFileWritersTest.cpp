// Every writer of a user's file lands only on the file it found: a link
// pointed at another file while the writer works is refused, said so, and
// neither file is touched; a link to a folder on the way, pointed elsewhere,
// moves no step of the write. The file written is the file it was in every
// respect but its content (owner, group, mode, access list, extended
// attributes, other names), whoever writes it and wherever it lies, and a
// save another program makes meanwhile is kept.

#include "model/kestStdioFile.h"
#include "operations/kestOriginalFile.h"
#include "platform/CompoundDocument.h"
#include "platform/FileClock.h"
#include "platform/InPlaceWrite.h"
#include "platform/OpenForWriting.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"
#include "support/FatVolume.h"
#include "support/FileSizeLimit.h"
#include "support/FuseBindMount.h"
#include "support/ReachableTempDir.h"
#include "support/TempStateFolder.h"
#include "support/UserFileConditions.h"
#include "support/WriteHolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

#include <cerrno>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace userfilewriters {

using namespace userfileconditions;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeDocument(const QString& path, const QByteArray& which)
{
    CompoundDocument document;
    return document.Create(path) == S_OK && document.WriteStream({"Which"}, which) &&
           document.Commit() == S_OK;
}

void pointLink(const QString& link, const QString& target)
{
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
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
    // The file the original was kept of, as it was kept.
    kestFileIdentity kept;
};

// A compound document written as the bulk check-in writes it: a stream
// changed and committed.
QString commitDocument(CompoundDocument& document)
{
    // Longer than the document it replaces, so a write that fails half-way
    // fails past the old end.
    if (!document.WriteStream({"Which"}, QByteArray("written").repeated(1200)))
        return "no stream written";
    UserFileReplacement::ClearLastError();
    const HRESULT hr = document.Commit();
    if (hr == S_OK)
        return QString();
    const QString why = UserFileReplacement::LastErrorString();
    return why.isEmpty() ? QStringLiteral("refused without a reason") : why;
}

std::vector<Writer> writers(WriterState& state)
{
    return {
        {"compound document", writeDocument,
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
             return opened == 0 ? QString()
                                : QStringLiteral("error %1: %2")
                                      .arg(opened)
                                      .arg(UserFileReplacement::LastErrorString());
         },
         true},
        {"kept original", writeDocument,
         [&state](const QString& path) {
             state.original = std::make_unique<kestOriginalFile>(path);
             ASSERT_TRUE(state.original->Keep());
             state.kept = kestFileIdentity::Of(path);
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
             // lying about; the path leads to the file kept only while it
             // leads to that file as it was.
             EXPECT_FALSE(state.original->IsWritten());
             EXPECT_EQ(state.original->LeadsToWritten(), kestFileIdentity::Of(path) == state.kept);
             EXPECT_EQ(state.original->Restore(), kestOriginalFile::NotWritten);
             state.original.reset();
             return refusal;
         },
         false},
    };
}

// A new folder under root for one case, numbered by cases.
QString caseFolder(const QString& root, int* cases)
{
    const QString folder = root + QStringLiteral("/case%1").arg(++*cases);
    EXPECT_TRUE(QDir(root).mkpath(folder));
    return folder;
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
        // Another user who writes a file of the test reaches it.
        ASSERT_EQ(::chmod(QFile::encodeName(m_root).constData(), 0755), 0);
    }
    void TearDown() override
    {
        UserFileReplacement::SetBeforeReplaceHook({});
        UserFileReplacement::SetAfterCheckHook({});
        SetInPlaceWriteHook({});
        FileClock::SetStepForTest(0);
    }

    // Runs the writer's steps on path, as the user when one is given: the
    // refusal it gives, empty when it says it wrote the file. A kept
    // original is settled as a check-in that went in settles it.
    static QString runWriter(WriterState& state, const Writer& writer, const QString& path, uid_t user = 0)
    {
        std::optional<ActingAs> as;
        if (user != 0) {
            as.emplace(user);
            if (!as->IsActive())
                return QStringLiteral("could not write as user %1").arg(user);
        }
        if (writer.read)
            writer.read(path);
        const QString refusal = writer.write(path);
        if (state.original) {
            state.original->Discard();
            state.original.reset();
        }
        return refusal;
    }

    // A new folder of the test's for one case.
    QString freshFolder() { return caseFolder(m_root, &m_cases); }

    // Where the writers note each write in place; another user writes there too.
    TempStateFolder m_state;
    ReachableTempDir m_dir;
    QString m_root;
    int m_cases = 0;
};

TEST_F(UserFileWritersTest, ALinkPointedElsewhereWhileTheWriterWorksMovesNoStepOfTheWrite)
{
    // The path is a link to the file, or runs through a link to its folder,
    // and the link is pointed at another file of the same name while the
    // writer works. Pointed before the writer's check, the write is refused
    // and said so; right after it, the write lands on the file found all
    // the same. Either way the other file is never written, and nothing is
    // left beside either file.
    const struct
    {
        const char* name;
        const char* link;
        const char* a;
        const char* b;
        const char* path;
    } links[] = {
        {"a link to the file", "load/part.tvrprt", "a/part.tvrprt", "b/part.tvrprt", "load/part.tvrprt"},
        {"a link to its folder", "load/folder", "a", "b", "load/folder/part.tvrprt"},
    };
    WriterState state;
    for (const auto& link : links) {
        for (const bool afterTheCheck : {false, true}) {
            for (const Writer& writer : writers(state)) {
                const std::string label = std::string(writer.name) + ", " + link.name +
                                          (afterTheCheck ? ", after the check" : ", before the check");
                const QString a = m_root + "/a/part.tvrprt";
                const QString b = m_root + "/b/part.tvrprt";
                const QString linkPath = m_root + "/" + link.link;
                const QString path = m_root + "/" + link.path;
                ASSERT_TRUE(writer.make(a, "A")) << label;
                ASSERT_TRUE(writer.make(b, "B")) << label;
                const QByteArray aBefore = FileBytes(a);
                const QByteArray bBefore = FileBytes(b);
                pointLink(linkPath, m_root + "/" + link.a);
                if (writer.read)
                    writer.read(path);
                const auto repoint = [&] { pointLink(linkPath, m_root + "/" + link.b); };
                if (afterTheCheck)
                    UserFileReplacement::SetAfterCheckHook(repoint);
                else if (writer.repointInside)
                    UserFileReplacement::SetBeforeReplaceHook(repoint);
                else
                    repoint();
                const QString refusal = writer.write(path);
                UserFileReplacement::SetBeforeReplaceHook({});
                UserFileReplacement::SetAfterCheckHook({});
                if (state.original) {
                    state.original->Discard();
                    state.original.reset();
                }
                if (afterTheCheck) {
                    EXPECT_EQ(refusal, QString()) << label;
                    EXPECT_NE(FileBytes(a), aBefore) << label << ": not written";
                } else {
                    EXPECT_FALSE(refusal.isEmpty()) << label << ": the writer said it wrote the file";
                    EXPECT_EQ(FileBytes(a), aBefore) << label;
                }
                EXPECT_EQ(FileBytes(b), bBefore) << label;
                EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), m_root + "/" + link.b) << label;
                EXPECT_EQ(entries(m_root + "/a"), QStringList{"part.tvrprt"}) << label;
                EXPECT_EQ(entries(m_root + "/b"), QStringList{"part.tvrprt"}) << label;
                QFile::remove(a);
                QFile::remove(b);
                QFile::remove(linkPath);
            }
        }
    }
}

TEST_F(UserFileWritersTest, AFileReplacedByAnotherWhileTheWriterWorksIsKeptAndTheWriteRefused)
{
    // No link at all: the user saved the file by a rename while the writer
    // worked, before its check or in the instant right after it, and that
    // save stays.
    for (const bool afterTheCheck : {false, true}) {
        WriterState state;
        for (const Writer& writer : writers(state)) {
            const std::string label = std::string(writer.name) + (afterTheCheck ? ", after the check" : "");
            const QString path = m_root + "/a/part.tvrprt";
            const QString saved = m_root + "/b/saved.tvrprt";
            ASSERT_TRUE(writer.make(path, "A")) << label;
            ASSERT_TRUE(writer.make(saved, "the user's save")) << label;
            const QByteArray save = FileBytes(saved);
            const auto userSaves = [&] {
                ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()),
                          0);
            };
            if (writer.read)
                writer.read(path);
            if (afterTheCheck)
                UserFileReplacement::SetAfterCheckHook(userSaves);
            else if (writer.repointInside)
                UserFileReplacement::SetBeforeReplaceHook(userSaves);
            else
                userSaves();
            const QString refusal = writer.write(path);
            UserFileReplacement::SetBeforeReplaceHook({});
            UserFileReplacement::SetAfterCheckHook({});
            EXPECT_FALSE(refusal.isEmpty()) << label << ": the writer said it wrote the file";
            EXPECT_EQ(FileBytes(path), save) << label;
            EXPECT_EQ(entries(m_root + "/a"), QStringList{"part.tvrprt"}) << label;
            QFile::remove(path);
        }
    }
}

TEST_F(UserFileWritersTest, AWriterThatReadTheFileWritesOnlyOverItAsItWasRead)
{
    // Another program writes into the same file after the writer read it
    // and before the writer's own write: that write stays, whether the
    // writer would have put a new copy in the file's place or written it in
    // place (the file has a second name), and the writer says why. So it
    // does when the write keeps the file's size and comes within the step
    // of the file system's clock in which the file was last changed and
    // the writer looked at it (a clock counting in steps of 15 ms here),
    // which leaves the file's times as they were: the writer's look waited
    // for that step to pass.
    for (const bool sameStep : {false, true}) {
        for (const bool twoNames : {false, true}) {
            WriterState state;
            for (const Writer& writer : writers(state)) {
                // The others read the file as they write it.
                if (QByteArray(writer.name) != "compound document" &&
                    QByteArray(writer.name) != "code-page conversion")
                    continue;
                const std::string label = std::string(writer.name) +
                                          (twoNames ? ", two names" : ", one name") +
                                          (sameStep ? ", in the clock's step of the look" : "");
                const QString path = freshFolder() + "/part.tvrprt";
                FileClock::SetStepForTest(sameStep ? 15'000'000 : 0);
                ASSERT_TRUE(writer.make(path, "A")) << label;
                if (twoNames) {
                    ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                     QFile::encodeName(path + ".other").constData()),
                              0);
                }
                QByteArray written;
                const auto otherProgramWrites = [&] {
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << label;
                    ASSERT_TRUE(file.seek(file.size() - 1));
                    ASSERT_EQ(file.write("X"), 1);
                    file.close();
                    written = FileBytes(path);
                };
                if (writer.read)
                    writer.read(path);
                if (writer.repointInside)
                    UserFileReplacement::SetBeforeReplaceHook(otherProgramWrites);
                else
                    otherProgramWrites();
                const QString refusal = writer.write(path);
                UserFileReplacement::SetBeforeReplaceHook({});
                if (state.original) {
                    state.original->Discard();
                    state.original.reset();
                }
                EXPECT_TRUE(refusal.contains("another program changed it"))
                    << label << ": " << refusal.toStdString();
                EXPECT_EQ(FileBytes(path), written) << label;
                EXPECT_EQ(entries(QFileInfo(path).absolutePath()),
                          twoNames ? (QStringList{"part.tvrprt", "part.tvrprt.other"})
                                   : QStringList{"part.tvrprt"})
                    << label;
            }
        }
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
            const struct stat after = userfileconditions::statOf(path);
            EXPECT_NE(FileBytes(path), before) << label << ": not written";
            EXPECT_EQ(after.st_uid, 1000u) << label;
            EXPECT_EQ(after.st_gid, 1000u) << label;
            EXPECT_EQ(after.st_mode & 07777, 0640u) << label;
            QFile::remove(path);
            QFile::remove(link);
        }
    }
}

TEST_F(UserFileWritersTest, EveryWriterKeepsTheFileAsItWasButForItsContent)
{
    WriterState state;
    for (const Condition& condition : Conditions()) {
        if (condition.writer != 0 && ::geteuid() != 0) {
            std::cout << "skipped (only a privileged test writes as another user): " << condition.name
                      << '\n';
            continue;
        }
        for (const Writer& writer : writers(state)) {
            const std::string label = std::string(writer.name) + ", " + condition.name;
            const QString folder = freshFolder();
            const QString path = folder + "/part.tvrprt";
            ASSERT_TRUE(writer.make(path, "A")) << label;
            if (!condition.make(path)) {
                std::cout << "skipped (this file system cannot have it): " << label << '\n';
                continue;
            }
            const QByteArray before = FileBytes(path);
            const QByteArray made = condition.state(path);
            const QStringList names = entries(folder);

            const QString refusal = runWriter(state, writer, path, condition.writer);

            EXPECT_EQ(refusal, QString()) << label;
            EXPECT_NE(FileBytes(path), before) << label << ": not written";
            EXPECT_EQ(condition.state(path), made) << label;
            EXPECT_EQ(entries(folder), names) << label;
        }
    }
}

TEST_F(UserFileWritersTest, AWriteInPlaceThatFailsHalfWayLeavesTheOldContent)
{
    // A file with a second name is written in place; the disk takes the
    // old content's copy but not the whole of the new content.
    WriterState state;
    for (const Writer& writer : writers(state)) {
        const std::string label = writer.name;
        const QString folder = freshFolder();
        const QString path = folder + "/part.tvrprt";
        const QString other = folder + "/other name.tvrprt";
        ASSERT_TRUE(writer.make(path, "A")) << label;
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const timespec times[2] = {{1000000000, 0}, {1100000000, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        const QByteArray before = FileBytes(path);
        // The disk fills once half the new content, longer than the old, is
        // over the old: the old content fits, the rest of the new does not.
        std::optional<FileSizeLimit> full;
        SetInPlaceWriteHook([&](InPlaceStep step) {
            if (step != InPlaceStep::NewContentPartWritten)
                return;
            struct stat now = {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
            full.emplace(rlim_t(std::max<qint64>(before.size(), now.st_size)));
            ASSERT_TRUE(full->IsActive());
        });
        const QString refusal = runWriter(state, writer, path);
        full.reset();
        SetInPlaceWriteHook({});
        EXPECT_FALSE(refusal.isEmpty()) << label << ": the writer said it wrote the file";
        EXPECT_TRUE(refusal.contains(qt_error_string(EFBIG))) << label << ": " << refusal.toStdString();
        EXPECT_EQ(FileBytes(path), before) << label;
        // Its times too: as it was to whoever compares it.
        EXPECT_EQ(userfileconditions::statOf(path).st_mtim.tv_sec, times[1].tv_sec) << label;
        EXPECT_EQ(userfileconditions::statOf(path).st_mtim.tv_nsec, times[1].tv_nsec) << label;
        EXPECT_EQ(userfileconditions::statOf(path).st_ino, userfileconditions::statOf(other).st_ino) << label;
        EXPECT_EQ(entries(folder), (QStringList{"other name.tvrprt", "part.tvrprt"})) << label;
    }
}

// Each writer of a user's file, calling hold where another program would
// open the file for writing.
struct HeldWriterCase
{
    const char* name;
    std::function<bool(const QString& path, const QByteArray& which)> make;
    // Runs the writer, calling hold where the other program opens the
    // file; the refusal the caller would show.
    std::function<QString(const QString& path, const std::function<void()>& hold)> write;
};

std::vector<HeldWriterCase> heldWriterCases()
{
    const auto saveWhole = [](const QString& path, const std::function<void()>& hold) {
        hold();
        QString error;
        return SaveWholeFile(path, "written", &error) ? QString() : error;
    };
    const auto convert = [](const QString& path, const std::function<void()>& hold) {
        hold();
        kestStdioFile file;
        UserFileReplacement::ClearLastError();
        return file.Open(path) == 0 ? QString() : UserFileReplacement::LastErrorString();
    };
    const auto openAndCommit = [](bool holdFirst) {
        return [holdFirst](const QString& path, const std::function<void()>& hold) {
            if (holdFirst)
                hold();
            CompoundDocument document;
            UserFileReplacement::ClearLastError();
            const HRESULT opened = document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
            if (opened != S_OK)
                return opened == STG_E_SHAREVIOLATION ? UserFileReplacement::LastErrorString()
                                                      : QStringLiteral("not opened");
            if (!holdFirst)
                hold();
            return commitDocument(document);
        };
    };
    const auto keep = [](const QString& path, const std::function<void()>& hold) {
        hold();
        kestOriginalFile original(path);
        if (original.Keep())
            return QString();
        EXPECT_EQ(original.KeepError(), ETXTBSY);
        return original.KeepErrorString();
    };
    // The bulk check-in wrote the file and failed: the original goes back
    // only into a file nobody holds open for writing.
    const auto putBack = [](const QString& path, const std::function<void()>& hold) {
        kestOriginalFile original(path);
        EXPECT_TRUE(original.Keep());
        {
            const UserFileWriteScope keptOnly = original.WriteScope();
            CompoundDocument document;
            EXPECT_EQ(document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK);
            EXPECT_EQ(commitDocument(document), QString());
            original.NoteWritten(keptOnly);
        }
        hold();
        if (original.Restore() == kestOriginalFile::Restored)
            return QString();
        EXPECT_TRUE(QFile::remove(kestOriginalFile::PlainKeptName(path, 1)));
        return original.RestoreErrorString();
    };
    return {
        {"compound document, held before it is read", writeDocument, openAndCommit(true)},
        {"compound document, held after it was read", writeDocument, openAndCommit(false)},
        {"whole-file save", writeBytes, saveWhole},
        {"code-page conversion",
         [](const QString& path, const QByteArray& which) {
             return writeBytes(path, "table\t" + which + "\r\n");
         },
         convert},
        {"bulk check-in's write", writeDocument, keep},
        {"bulk check-in's put-back", writeDocument, putBack},
    };
}

// Each writer, with part.tvrprt of a fresh folder under root held open for
// writing by another program from before the writer's look or from after
// the writer read it, refuses, says why and changes nothing, whether it
// would put a new copy in the file's place or write it in place (the file
// has a second name, where the file system can give it one); the save,
// made once the writer is done, lands whole. The file is made under made,
// which shows the same folders as root. Says how many writes were refused.
void expectEveryWriterKeepsAHeldFile(const QString& root, const QString& made, bool withTwoNames,
                                     const std::string& where)
{
    const QString reason = "another program has it open for writing";
    int cases = 0;
    int refused = 0;
    for (const bool twoNames : {false, true}) {
        if (twoNames && !withTwoNames)
            continue;
        for (const HeldWriterCase& c : heldWriterCases()) {
            const std::string label = where + ", " + c.name + (twoNames ? ", two names" : ", one name");
            const QString name = caseFolder(made, &cases).mid(made.size()) + "/part.tvrprt";
            const QString folder = QFileInfo(root + name).absolutePath();
            const QString path = root + name;
            ASSERT_TRUE(c.make(made + name, "A")) << label;
            if (twoNames) {
                ASSERT_EQ(::link(QFile::encodeName(made + name).constData(),
                                 QFile::encodeName(made + name + ".other").constData()),
                          0)
                    << label;
            }
            const QStringList names = entries(folder);
            std::optional<WriteHolder> other;
            QByteArray held;
            const QString refusal = c.write(path, [&] {
                held = FileBytes(path);
                other.emplace(path);
                ASSERT_TRUE(other->IsHolding()) << label;
            });
            refused += refusal.contains(reason) ? 1 : 0;
            EXPECT_TRUE(refusal.contains(reason)) << label << ": " << refusal.toStdString();
            EXPECT_EQ(FileBytes(path), held) << label;
            ASSERT_TRUE(other && other->SaveAndEnd("saved")) << label;
            EXPECT_EQ(FileBytes(path), held + "saved") << label;
            EXPECT_EQ(entries(folder), names) << label;
        }
    }
    std::cout << where << ": " << refused << " of " << cases << " writes refused\n";
}

TEST_F(UserFileWritersTest, AFileAnotherProgramHoldsOpenForWritingIsNotWrittenAndItsSaveLands)
{
    // The system stamps a file when a write begins, not when its bytes land:
    // a save whose write spans the writer's look is stamped before it, and
    // lands after the writer read the file. Its program holds the file open
    // for writing meanwhile.
    expectEveryWriterKeepsAHeldFile(m_root, m_root, true, "local");
}

TEST_F(UserFileWritersTest, AFileHeldThroughAFuseMountIsNotWrittenAndItsSaveLands)
{
    // A FUSE file system (an ntfs-3g disk, sshfs) leaves the lease to the
    // kernel, which sees every program opening the file through the mount.
    // The files are there before the test, made behind the mount: one
    // made through it and closed is renamed and removed by the daemon some
    // time later, a change of its names after the writer read it.
    FuseBindMount fuse;
    if (const QString why = fuse.Start(); !why.isEmpty())
        GTEST_SKIP() << "no FUSE mount: " << why.toStdString();
    expectEveryWriterKeepsAHeldFile(fuse.Path(), fuse.Shown(), true, "FUSE");
}

TEST_F(UserFileWritersTest, AFileHeldOnAFatVolumeIsNotWrittenAndItsSaveLands)
{
    // A USB stick's FAT keeps the kernel's own leases; it cannot give a file
    // a second name.
    QString why;
    const std::unique_ptr<QTemporaryDir> fat = FatVolumeFolder(&why);
    if (!fat)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(fat->isValid()) << fat->errorString().toStdString();
    expectEveryWriterKeepsAHeldFile(fat->path(), fat->path(), false, "FAT");
}

TEST_F(UserFileWritersTest, OnAShareThatGrantsNoLeaseAFileNobodyHoldsIsWritten)
{
    // A network client refuses a lease it was not delegated as a writer's
    // hold would be refused: there the refusal tells nothing, and each
    // writer writes a file nobody holds.
    const struct
    {
        const char* name;
        long type;
    } shares[] = {
        {"NFS", NFS_SUPER_MAGIC},
        {"SMB", SMB_SUPER_MAGIC},
        {"CIFS", long(CIFS_SUPER_MAGIC)},
        {"SMB2", long(SMB2_SUPER_MAGIC)},
    };
    const auto unseam = qScopeGuard([] { SetLeaseFileSystemForTest(0, 0); });
    for (const auto& share : shares) {
        SetLeaseFileSystemForTest(share.type, EAGAIN);
        for (const HeldWriterCase& c : heldWriterCases()) {
            const std::string label = std::string(share.name) + ", " + c.name;
            const QString path = freshFolder() + "/part.tvrprt";
            ASSERT_TRUE(c.make(path, "A")) << label;
            EXPECT_EQ(c.write(path, [] {}), QString()) << label;
        }
    }
}

} // namespace userfilewriters
