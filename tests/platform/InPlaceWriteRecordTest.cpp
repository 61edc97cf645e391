// A write in place cut short (the writer killed at a step) is found at the
// next start: the file it left part-written and the copy of its old content,
// told once, the copy kept where a restart leaves it and given to the
// person it is kept for. A write going on is not told of; one that ended
// leaves nothing behind.

#include "platform/InPlaceWriteRecord.h"
#include "platform/InPlaceWrite.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempStateFolder.h"
#include "support/UserFileConditions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <optional>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace inplacewriterecord {

using namespace userfileconditions;

// Large enough that half of either content is many blocks of the system's.
const QByteArray kOld(256 * 1024, 'o');
const QByteArray kNew(256 * 1024, 'n');

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Owner, group, mode and access list: what a copy kept for the user is
// compared by.
std::string keptAs(const QString& path)
{
    return (ownerAndMode(path) + ' ' + attribute(path, "system.posix_acl_access").toHex()).toStdString();
}

bool giveAway(const QString& path, uid_t owner, mode_t mode)
{
    return ::chown(native(path).constData(), owner, owner) == 0 &&
           ::chmod(native(path).constData(), mode) == 0;
}

bool setAccessList(const QString& path)
{
    const QByteArray list = accessList(kWriter);
    return ::setxattr(native(path).constData(), "system.posix_acl_access", list.constData(),
                      size_t(list.size()), 0) == 0;
}

// A file whose write goes in place, and who writes it.
struct Kind
{
    const char* name;
    uid_t writer;
    // Makes the condition on the file at path; false when this system
    // cannot have it.
    std::function<bool(const QString& path)> make;
    // Whether the copy lies in the state folder rather than beside the file.
    bool inStateFolder;
    // The copy as it should be kept, given the file as it was made.
    std::function<std::string(const std::string& file)> copy;
};

std::vector<Kind> kinds()
{
    const auto sameAsFile = [](const std::string& file) { return file; };
    return {
        {"a file of two names, another owner's with an access list", 0,
         [](const QString& path) {
             return ::link(native(path).constData(), native(path + ".other").constData()) == 0 &&
                    giveAway(path, kOtherOwner, 0640) && setAccessList(path);
         },
         false, sameAsFile},
        {"a folder the writer may not write", kWriter,
         [](const QString& path) {
             const QByteArray folder = native(QFileInfo(path).absolutePath());
             return ::chown(folder.constData(), 0, 0) == 0 && ::chmod(folder.constData(), 0755) == 0 &&
                    giveAway(path, kWriter, 0644);
         },
         true, sameAsFile},
        {"a file of another owner the writer may write", kWriter,
         [](const QString& path) {
             return ::chmod(native(QFileInfo(path).absolutePath()).constData(), 0777) == 0 &&
                    giveAway(path, kOtherOwner, 0666);
         },
         // Only a privileged process gives a file away: the copy is the
         // writer's alone.
         false, [](const std::string&) { return std::string("65534:65534 600 "); }},
    };
}

class InPlaceWriteRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only a privileged test gives a file another owner and writes as another user";
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath();
        ASSERT_EQ(::chmod(native(m_root).constData(), 0755), 0);
        m_new = m_root + "/new content";
        ASSERT_TRUE(writeBytes(m_new, kNew));
        ASSERT_EQ(::chmod(native(m_new).constData(), 0644), 0);
    }
    void TearDown() override { SetInPlaceWriteHook({}); }

    // A new folder holding part.tvrprt with the old content.
    QString freshFile()
    {
        const QString folder = m_root + QStringLiteral("/case%1").arg(++m_cases);
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(native(folder).constData(), 0755), 0);
        const QString path = folder + "/part.tvrprt";
        EXPECT_TRUE(writeBytes(path, kOld));
        return path;
    }

    // Runs the writer of its own on path as user, and ends it at step: how
    // it ended, as waitpid says.
    int runChildUntil(const char* step, uid_t user, const QString& path)
    {
        const QByteArray program = KEST_IN_PLACE_WRITE_CHILD;
        const QByteArray as = QByteArray::number(user);
        const QByteArray target = native(path);
        const QByteArray content = native(m_new);
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(step),
                        const_cast<char*>(as.constData()),      const_cast<char*>(target.constData()),
                        const_cast<char*>(content.constData()), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ) != 0)
            return -1;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        return status;
    }

    TempStateFolder m_state;
    QTemporaryDir m_dir;
    QString m_root;
    QString m_new;
    int m_cases = 0;
};

TEST_F(InPlaceWriteRecordTest, AWriterKilledHalfWayIsToldOnceWithTheCopyOfTheOldContent)
{
    for (const Kind& kind : kinds()) {
        for (const char* step : {"copying", "writing"}) {
            const bool touched = QByteArray(step) == "writing";
            const std::string label = std::string(kind.name) + ", killed while " + step;
            const QString path = freshFile();
            const QString folder = QFileInfo(path).absolutePath();
            if (!kind.make(path)) {
                std::cout << "skipped (this file system cannot have it): " << label << '\n';
                continue;
            }
            const std::string made = keptAs(path);

            const int status = runChildUntil(step, kind.writer, path);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label << ": status " << status;

            // The next start.
            const QList<InPlaceWriteRecord::Leftover> told = InPlaceWriteRecord::TakeLeftovers();
            if (!touched) {
                // The file was never touched: nothing to tell, and the
                // part-made copy goes with its note.
                EXPECT_TRUE(told.isEmpty()) << label;
                EXPECT_EQ(FileBytes(path), kOld) << label;
                EXPECT_EQ(entries(folder).filter(QStringLiteral(".old")), QStringList()) << label;
                EXPECT_EQ(m_state.Entries(), QStringList()) << label;
                continue;
            }
            ASSERT_EQ(told.size(), 1) << label;
            EXPECT_EQ(told[0].file, path) << label;
            const QString copy = told[0].oldContent;
            // Beside the file, or in the state folder (never the temporary
            // folder, which a restart empties), named after the file.
            EXPECT_EQ(QFileInfo(copy).absolutePath().toStdString(),
                      (kind.inStateFolder ? m_state.Path() : folder).toStdString())
                << label;
            EXPECT_TRUE(QFileInfo(copy).fileName().contains(
                QRegularExpression(kind.inStateFolder ? "^part\\.tvrprt\\.[0-9a-f]{8}\\.old$"
                                                      : "^\\.part\\.tvrprt\\.[0-9a-f]{8}\\.old$")))
                << label << ": " << copy.toStdString();
            EXPECT_EQ(FileBytes(copy), kOld) << label;
            EXPECT_EQ(keptAs(copy), kind.copy(made)) << label;
            // The file as the kill left it: new bytes, then old ones.
            const QByteArray left = FileBytes(path);
            EXPECT_TRUE(left.startsWith('n') && left.endsWith('o')) << label;

            // Told once; the copy stays until the user removes it.
            EXPECT_TRUE(InPlaceWriteRecord::TakeLeftovers().isEmpty()) << label;
            EXPECT_TRUE(QFileInfo::exists(copy)) << label;
            QFile::remove(copy);
            EXPECT_EQ(m_state.Entries(), QStringList()) << label;
        }
    }
}

TEST_F(InPlaceWriteRecordTest, AWriteGoingOnIsNotToldOfAndOneThatEndedLeavesNothing)
{
    const QString path = freshFile();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
    QList<InPlaceWriteRecord::Leftover> toldMeanwhile;
    QStringList notesMeanwhile;
    SetInPlaceWriteHook([&](InPlaceStep step) {
        if (step != InPlaceStep::NewContentPartWritten)
            return;
        // Another instance starting now.
        notesMeanwhile = m_state.Entries();
        toldMeanwhile = InPlaceWriteRecord::TakeLeftovers();
    });
    EXPECT_TRUE(SaveWholeFile(path, kNew));
    SetInPlaceWriteHook({});
    EXPECT_EQ(notesMeanwhile.size(), 1);
    EXPECT_TRUE(toldMeanwhile.isEmpty());
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(entries(folder), (QStringList{"part.tvrprt", "part.tvrprt.other"}));
    EXPECT_EQ(m_state.Entries(), QStringList());
    EXPECT_TRUE(InPlaceWriteRecord::TakeLeftovers().isEmpty());
}

TEST_F(InPlaceWriteRecordTest, AnOldContentNotPutBackIsKeptForTheOwnerAndToldAtTheNextStart)
{
    // The disk fills half-way through the new content, and putting the old
    // back fails too.
    const QString path = freshFile();
    ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
    ASSERT_TRUE(giveAway(path, kOtherOwner, 0640));
    if (!setAccessList(path))
        std::cout << "no access list: this file system cannot have one\n";
    const std::string made = keptAs(path);
    std::optional<FileSizeLimit> full;
    SetInPlaceWriteHook([&](InPlaceStep step) {
        if (step == InPlaceStep::NewContentPartWritten)
            full.emplace(rlim_t(kOld.size() / 4));
    });
    UserFileReplacement replacement(path);
    const int fd = replacement.OpenTemporary();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteWhole(fd, kNew.constData(), kNew.size()));
    EXPECT_FALSE(replacement.Commit());
    full.reset();
    SetInPlaceWriteHook({});
    ASSERT_EQ(replacement.GetStatus(), UserFileReplacement::NotPutBack)
        << replacement.ErrorString().toStdString();

    const QList<InPlaceWriteRecord::Leftover> told = InPlaceWriteRecord::TakeLeftovers();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].file, path);
    EXPECT_TRUE(replacement.ErrorString().contains(told[0].oldContent));
    EXPECT_EQ(FileBytes(told[0].oldContent), kOld);
    // The owner can open it; nobody else gains access.
    EXPECT_EQ(keptAs(told[0].oldContent), made);
    EXPECT_TRUE(InPlaceWriteRecord::TakeLeftovers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(told[0].oldContent));
}

} // namespace inplacewriterecord
