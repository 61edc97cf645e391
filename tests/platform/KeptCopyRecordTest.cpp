// Every copy the writers keep for the user (the old content of a write in
// place, the bulk check-in's original, the new copy of a save) is found at
// the next start when its writer was killed: told until the user saw it,
// kept where a restart leaves it and given to the person it is kept for. A
// write going on is not told of; one that ended leaves nothing behind. The
// notes are trusted only in a state folder of this user's alone.

#include "platform/KeptCopyRecord.h"
#include "operations/kestOriginalFile.h"
#include "platform/InPlaceWrite.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"

#include "support/BrokenLook.h"
#include "support/FileSizeLimit.h"
#include "support/HungStatusLook.h"
#include "support/ReachableTempDir.h"
#include "support/TempStateFolder.h"
#include "support/UserFileConditions.h"
#include "support/VolumesByDevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace keptcopyrecord {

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
    // Whether the copy lies in the state folder rather than beside the file
    // (and so does the new copy, unnamed, in the temporary folder).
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
         // Away from the file, the copy is its owner's alone.
         true, [](const std::string&) { return std::string("65534:65534 600 "); }},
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

using Kind_ = KeptCopyRecord::Kind;

// What a start told, as one line a leftover, sorted.
QStringList toldOf(const QList<KeptCopyRecord::Leftover>& leftovers)
{
    QStringList lines;
    for (const KeptCopyRecord::Leftover& leftover : leftovers) {
        const char* kind = leftover.kind == Kind_::OldContent ? "old content"
                           : leftover.kind == Kind_::Original ? "original"
                                                              : "new copy";
        lines << QStringLiteral("%1%2%3 of %4")
                     .arg(QLatin1String(kind), leftover.touched ? QString() : QStringLiteral(" (untouched)"),
                          leftover.missing ? QStringLiteral(" (missing)") : QString(),
                          QFileInfo(leftover.file).fileName());
    }
    lines.sort();
    return lines;
}

const KeptCopyRecord::Leftover* leftoverOf(const QList<KeptCopyRecord::Leftover>& leftovers, Kind_ kind)
{
    for (const KeptCopyRecord::Leftover& leftover : leftovers)
        if (leftover.kind == kind)
            return &leftover;
    return nullptr;
}

class KeptCopyRecordTest : public ::testing::Test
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

    // Runs the writer of its own on path as user, with that user's state
    // and temporary folders, and ends it at step: how it ended, as waitpid says.
    int runChildUntil(const char* step, uid_t user, const QString& path, bool original = false)
    {
        const QByteArray program = KEST_IN_PLACE_WRITE_CHILD;
        const QByteArray as = QByteArray::number(user);
        const QByteArray target = native(path);
        const QByteArray content = native(m_new);
        char originalWord[] = "original";
        char* argv[] = {const_cast<char*>(program.constData()),
                        const_cast<char*>(step),
                        const_cast<char*>(as.constData()),
                        const_cast<char*>(target.constData()),
                        const_cast<char*>(content.constData()),
                        original ? originalWord : nullptr,
                        nullptr};
        pid_t child = 0;
        {
            const OwnFoldersOf writers(user);
            if (::posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ) != 0)
                return -1;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        return status;
    }

    // The next start of the user's program: what it tells, the user then
    // told.
    static QList<KeptCopyRecord::Leftover> nextStart(uid_t user)
    {
        const ActingAs writer(user);
        KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
        const QList<KeptCopyRecord::Leftover> told = found.Leftovers();
        found.Forget(false);
        return told;
    }

    VolumesByDevice m_volumes;
    TempStateFolder m_state;
    ReachableTempDir m_dir;
    QString m_root;
    QString m_new;
    int m_cases = 0;
};

TEST_F(KeptCopyRecordTest, AWriterKilledHalfWayIsToldOnceWithEveryCopyItLeft)
{
    for (const bool bulk : {false, true}) {
        for (const Kind& kind : kinds()) {
            for (const char* step : {"copying", "writing"}) {
                const bool touched = QByteArray(step) == "writing";
                const std::string label = std::string(kind.name) + (bulk ? ", a bulk check-in's write" : "") +
                                          ", killed while " + step;
                const QString path = freshFile();
                const QString folder = QFileInfo(path).absolutePath();
                if (!kind.make(path)) {
                    std::cout << "skipped (this file system cannot have it): " << label << '\n';
                    continue;
                }
                const std::string made = keptAs(path);
                const QString stateFolder = m_state.ForUser(kind.writer);

                const int status = runChildUntil(step, kind.writer, path, bulk);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << label << ": status " << status;

                const QList<KeptCopyRecord::Leftover> told = nextStart(kind.writer);
                // Every copy left is named: the original the check-in kept,
                // the new copy beside the file, and the old content once the
                // file was touched; a part-made copy of a file never touched
                // goes with its note.
                QStringList expected;
                if (bulk)
                    expected << "original of part.tvrprt";
                if (!kind.inStateFolder)
                    expected << QString(touched ? "new copy of part.tvrprt"
                                                : "new copy (untouched) of part.tvrprt");
                if (touched)
                    expected << "old content of part.tvrprt";
                expected.sort();
                EXPECT_EQ(toldOf(told), expected) << label;
                QStringList copies;
                for (const KeptCopyRecord::Leftover& leftover : told) {
                    EXPECT_EQ(leftover.file, path) << label;
                    EXPECT_TRUE(QFileInfo::exists(leftover.copy)) << label;
                    copies << leftover.copy;
                }
                if (const auto* original = leftoverOf(told, Kind_::Original)) {
                    EXPECT_EQ(FileBytes(original->copy), kOld) << label;
                    EXPECT_EQ(keptAs(original->copy), kind.copy(made)) << label;
                }
                if (const auto* newCopy = leftoverOf(told, Kind_::NewCopy)) {
                    EXPECT_EQ(QFileInfo(newCopy->copy).absolutePath(), folder) << label;
                    EXPECT_EQ(FileBytes(newCopy->copy), kNew) << label;
                }
                if (!touched) {
                    EXPECT_EQ(FileBytes(path), kOld) << label;
                    EXPECT_EQ(entries(folder).filter(QStringLiteral(".old")), QStringList()) << label;
                } else {
                    const auto* old = leftoverOf(told, Kind_::OldContent);
                    ASSERT_NE(old, nullptr) << label;
                    const QString copy = old->copy;
                    // Beside the file, or in the state folder (never the
                    // temporary folder, which a restart empties), named
                    // after the file.
                    EXPECT_EQ(QFileInfo(copy).absolutePath().toStdString(),
                              (kind.inStateFolder ? stateFolder : folder).toStdString())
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
                }

                // Told once; the copies stay until the user removes them.
                EXPECT_TRUE(nextStart(kind.writer).isEmpty()) << label;
                for (const QString& copy : std::as_const(copies)) {
                    EXPECT_TRUE(QFileInfo::exists(copy)) << label;
                    QFile::remove(copy);
                }
                EXPECT_EQ(TempStateFolder::EntriesOf(stateFolder), QStringList()) << label;
            }
        }
    }
}

TEST_F(KeptCopyRecordTest, ANoteGoesOnlyOnceTheUserWasToldAndAnotherStartMeanwhileLeavesIt)
{
    // Two names: written in place.
    const QString path = freshFile();
    ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
    const int status = runChildUntil("writing", 0, path);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    {
        // The box is up: another start tells nothing, and a program ended
        // before the box closed tells the notes again.
        KeptCopyRecord::Found shown = KeptCopyRecord::TakeLeftovers();
        EXPECT_EQ(shown.Leftovers().size(), 2);
        EXPECT_TRUE(KeptCopyRecord::TakeLeftovers().Leftovers().isEmpty());
    }
    KeptCopyRecord::Found again = KeptCopyRecord::TakeLeftovers();
    EXPECT_EQ(toldOf(again.Leftovers()),
              (QStringList{"new copy of part.tvrprt", "old content of part.tvrprt"}));
    again.Forget(false);
    EXPECT_TRUE(KeptCopyRecord::TakeLeftovers().Leftovers().isEmpty());
    EXPECT_EQ(m_state.Entries(), QStringList());
}

TEST_F(KeptCopyRecordTest, ACopyThatCannotBeFoundIsToldAsSuchAndKeptUntilTheUserLetsItGo)
{
    const QString path = freshFile();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
    const int status = runChildUntil("writing", 0, path);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The folder renamed, as a volume not mounted would be missing.
    ASSERT_TRUE(QDir().rename(folder, folder + " elsewhere"));
    for (int start = 0; start < 2; ++start) {
        KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
        EXPECT_EQ(toldOf(found.Leftovers()),
                  (QStringList{"new copy (missing) of part.tvrprt", "old content (missing) of part.tvrprt"}))
            << start;
        found.Forget(false);
    }
    KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
    found.Forget(true);
    EXPECT_EQ(m_state.Entries(), QStringList());
}

TEST_F(KeptCopyRecordTest, AWriteGoingOnIsNotToldOfAndOneThatEndedLeavesNothing)
{
    const QString path = freshFile();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
    QList<KeptCopyRecord::Leftover> toldMeanwhile;
    QStringList notesMeanwhile;
    SetInPlaceWriteHook([&](InPlaceStep step) {
        if (step != InPlaceStep::NewContentPartWritten)
            return;
        // Another instance starting now.
        notesMeanwhile = m_state.Entries();
        toldMeanwhile = KeptCopyRecord::TakeLeftovers().Leftovers();
    });
    EXPECT_TRUE(SaveWholeFile(path, kNew));
    SetInPlaceWriteHook({});
    // The old content's note, and the new copy's.
    EXPECT_EQ(notesMeanwhile.size(), 2);
    EXPECT_TRUE(toldMeanwhile.isEmpty());
    EXPECT_EQ(FileBytes(path), kNew);
    EXPECT_EQ(entries(folder), (QStringList{"part.tvrprt", "part.tvrprt.other"}));
    EXPECT_EQ(m_state.Entries(), QStringList());
    EXPECT_TRUE(KeptCopyRecord::TakeLeftovers().Leftovers().isEmpty());
}

TEST_F(KeptCopyRecordTest, AnOldContentNotPutBackIsKeptForTheOwnerAndToldAtTheNextStart)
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

    const QList<KeptCopyRecord::Leftover> told = nextStart(0);
    EXPECT_EQ(toldOf(told), QStringList{"old content of part.tvrprt"});
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].file, path);
    EXPECT_TRUE(replacement.ErrorString().contains(told[0].copy));
    EXPECT_EQ(FileBytes(told[0].copy), kOld);
    // The owner can open it; nobody else gains access.
    EXPECT_EQ(keptAs(told[0].copy), made);
    EXPECT_TRUE(nextStart(0).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(told[0].copy));
}

TEST_F(KeptCopyRecordTest, AStateFolderNotThisUsersAloneIsNeitherWrittenNorRead)
{
    // Another user made the folder first, or may write it; or it cannot be
    // made at all.
    const QString shared = m_root + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(native(shared).constData(), 01777), 0);
    const QString notAFolder = m_root + "/a file";
    ASSERT_TRUE(writeBytes(notAFolder, "x"));
    struct Case
    {
        const char* name;
        QString folder;
        std::function<bool(const QString&)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"another user's", shared + "/theirs",
         [](const QString& folder) {
             return ::mkdir(native(folder).constData(), 0700) == 0 &&
                    ::chown(native(folder).constData(), kOtherOwner, kOtherOwner) == 0;
         },
         "belongs to another user"},
        {"one others may write", shared + "/open",
         [](const QString& folder) {
             return ::mkdir(native(folder).constData(), 0700) == 0 &&
                    ::chmod(native(folder).constData(), 0770) == 0;
         },
         "may be written by other users"},
        {"a link to this user's own", shared + "/link",
         [this](const QString& folder) {
             return ::symlink(native(m_state.Path()).constData(), native(folder).constData()) == 0;
         },
         "is not a folder of this user's"},
        {"one that cannot be made", notAFolder + "/state", [](const QString&) { return true; },
         "could not be made: Not a directory"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.make(c.folder)) << c.name;
        const QByteArray previous = qgetenv(TempStateFolder::kVariable);
        qputenv(TempStateFolder::kVariable, native(c.folder));
        // A note of a torn file planted there, naming a file of this
        // user's as a part-made copy.
        const QString path = freshFile();
        const QString planted = path + ".0000000a.old";
        EXPECT_TRUE(writeBytes(planted, "mine"));
        for (const bool twoNames : {false, true}) {
            if (twoNames) {
                ASSERT_EQ(::link(native(path).constData(), native(path + ".other").constData()), 0);
            }
            QString error;
            EXPECT_FALSE(SaveWholeFile(path, kNew, &error)) << c.name;
            EXPECT_TRUE(error.contains(c.folder) && error.contains(QLatin1String(c.why)))
                << c.name << ": " << error.toStdString();
            EXPECT_EQ(FileBytes(path), kOld) << c.name;
        }
        EXPECT_TRUE(KeptCopyRecord::TakeLeftovers().Leftovers().isEmpty()) << c.name;
        EXPECT_EQ(FileBytes(planted), "mine") << c.name;
        qputenv(TempStateFolder::kVariable, previous);
    }
}

TEST_F(KeptCopyRecordTest, ACopyTheStateFolderHasNoRoomForIsRefusedNamingTheStateFolder)
{
    // The note fits; the copy of the old content, kept in the state folder
    // since the writer may not write the file's folder, does not.
    const QString path = freshFile();
    ASSERT_TRUE(kinds()[1].make(path));
    std::optional<FileSizeLimit> full;
    SetInPlaceWriteHook([&](InPlaceStep step) {
        if (step == InPlaceStep::OldContentPartCopied)
            full.emplace(rlim_t(4096));
    });
    QString error;
    {
        const ActingAs writer(kWriter);
        ASSERT_TRUE(writer.IsActive());
        EXPECT_FALSE(SaveWholeFile(path, kNew, &error));
    }
    full.reset();
    SetInPlaceWriteHook({});
    EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(m_state.ForUser(kWriter))) &&
                error.contains(qt_error_string(EFBIG)))
        << error.toStdString();
    EXPECT_EQ(FileBytes(path), kOld);
    EXPECT_TRUE(nextStart(kWriter).isEmpty());
}

TEST_F(KeptCopyRecordTest, ANoteOfAnotherUsersInThisUsersFolderIsNotRead)
{
    const QString path = freshFile();
    const QString copy = path + ".0000000a.old";
    ASSERT_TRUE(writeBytes(copy, "mine"));
    {
        KeptCopyRecord record;
        ASSERT_TRUE(record.Begin(Kind_::OldContent, path, copy));
        record.Keep();
    }
    const QStringList notes = m_state.Entries();
    ASSERT_EQ(notes.size(), 1);
    ASSERT_EQ(::chown(native(m_state.Path() + "/" + notes[0]).constData(), kOtherOwner, kOtherOwner), 0);
    EXPECT_TRUE(KeptCopyRecord::TakeLeftovers().Leftovers().isEmpty());
    EXPECT_EQ(FileBytes(copy), "mine");
    EXPECT_EQ(m_state.Entries(), notes);
}

// The start's look at the places of the notes, seen through the seam of the
// file status: a volume not mounted, one that does not answer.
class KeptCopyLeftoversTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath();
    }
    void TearDown() override
    {
        KeptCopyRecord::SetStatusLook({});
        KeptCopyRecord::SetLookBound(KeptCopyRecord::kLookBoundMs);
    }

    // A copy holding "kept" at copy, noted for file as its writer left it;
    // the note named noteName, when given, so the notes are read in the
    // order of their names.
    static void leave(Kind_ kind, const QString& file, const QString& copy, bool touched = true,
                      const QString& noteName = QString())
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(writeBytes(copy, "kept"));
        const QString folder = KeptCopyRecord::StateFolder();
        const QStringList before = TempStateFolder::EntriesOf(folder);
        KeptCopyRecord record;
        ASSERT_TRUE(record.Begin(kind, file, copy));
        if (touched) {
            ASSERT_TRUE(record.Touching());
        }
        record.Keep();
        if (noteName.isEmpty())
            return;
        QStringList made = TempStateFolder::EntriesOf(folder);
        for (const QString& name : before)
            made.removeOne(name);
        ASSERT_EQ(made.size(), 1);
        ASSERT_TRUE(QDir(folder).rename(made[0], noteName));
    }

    // A start: what it told, each as missing ("!"), something other than a
    // file at the copy's place ("#"), not looked at ("?", then why where it
    // was no answer in time: where and the system's reason, or what became
    // of the look) or found, by the copy's name; the user then told.
    static QStringList start(bool forgetMissing = false)
    {
        using Unlooked = KeptCopyRecord::Unlooked;
        KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
        QStringList told;
        for (const KeptCopyRecord::Leftover& leftover : found.Leftovers()) {
            const QString mark = leftover.notAFile      ? "#"
                                 : leftover.missing     ? "!"
                                 : leftover.notLookedAt ? "?"
                                                        : "";
            QString why;
            if (leftover.notLookedAt && leftover.unlooked == Unlooked::Refused)
                why = QStringLiteral(" (%1: %2)")
                          .arg(QFileInfo(leftover.lookFailedAt).fileName(),
                               qt_error_string(leftover.lookError));
            else if (leftover.notLookedAt && leftover.unlooked == Unlooked::Ended)
                why = " (ended)";
            else if (leftover.notLookedAt && leftover.unlooked == Unlooked::TooMuch)
                why = " (too much)";
            else if (leftover.notLookedAt && leftover.unlooked == Unlooked::Unread && leftover.lookError == 0)
                why = QStringLiteral(" (strange from byte %1 of %2)")
                          .arg(leftover.strangeAt)
                          .arg(leftover.answerBytes);
            else if (leftover.notLookedAt && leftover.unlooked != Unlooked::NoAnswer)
                why = QStringLiteral(" (no look: %1)").arg(qt_error_string(leftover.lookError));
            told << mark + QFileInfo(leftover.copy).fileName() + why;
        }
        told.sort();
        found.Forget(forgetMissing);
        return told;
    }

    // The volume a folder is on, as a note's places line gives it: its
    // device, then its file system's own identity.
    static std::pair<QByteArray, QByteArray> volumeOf(const QString& folder)
    {
        struct stat status = {};
        KeptCopyRecord::VolumeSeen volume;
        if (KeptCopyRecord::SystemStatus(native(folder), status, volume, true) != 0)
            return {"-", "-"};
        return {QByteArray::number(qulonglong(status.st_dev)),
                volume.fileSystem != 0 ? QByteArray::number(volume.fileSystem) : QByteArray("-")};
    }

    // The places line of a note in the state folder (the one there, when
    // not named), written anew; left out, as earlier versions wrote notes,
    // when empty.
    void notePlaces(const QByteArray& places, const QString& name = QString())
    {
        const QStringList notes = name.isEmpty() ? m_state.Entries() : QStringList{name};
        ASSERT_EQ(notes.size(), 1);
        const QString path = m_state.Path() + "/" + notes[0];
        QList<QByteArray> lines = FileBytes(path).split('\n');
        for (QByteArray& line : lines) {
            if (line.startsWith("places "))
                line = "places " + places;
        }
        if (places.isEmpty())
            lines.removeIf([](const QByteArray& line) { return line.startsWith("places "); });
        ASSERT_TRUE(writeBytes(path, lines.join('\n')));
    }

    VolumesByDevice m_volumes;
    TempStateFolder m_state;
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(KeptCopyLeftoversTest, AVolumeNotMountedKeepsEveryNoteOfItUntilItIsBack)
{
    // Written in place in the volume's root and in a sub-folder, each killed
    // half-way with its old content and its new copy beside the file.
    const QString volume = m_root + "/volume";
    for (const QString& folder : {volume, volume + "/sub"}) {
        leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/.part.tvrprt.0000000a.old");
        leave(Kind_::NewCopy, folder + "/part.tvrprt", folder + "/.part.tvrprt.0000000b");
    }
    const QStringList all = {".part.tvrprt.0000000a.old", ".part.tvrprt.0000000a.old",
                             ".part.tvrprt.0000000b", ".part.tvrprt.0000000b"};
    // Not mounted: the mount point stays, empty, on the volume of the
    // folder above it.
    KeptCopyRecord::SetStatusLook([volume](const QByteArray& path, struct stat& status,
                                           KeptCopyRecord::VolumeSeen& seen, bool follow) {
        const QString named = QFile::decodeName(path);
        if (named.startsWith(volume + "/")) {
            errno = ENOENT;
            return -1;
        }
        const int result = KeptCopyRecord::SystemStatus(path, status, seen, follow);
        if (named == volume) {
            ++status.st_dev;
            ++seen.fileSystem;
            std::strcpy(seen.marks.uuid, "the volume above");
        }
        return result;
    });
    QStringList missing;
    for (const QString& name : all)
        missing << "!" + name;
    EXPECT_EQ(start(), missing);
    EXPECT_EQ(start(), missing) << "told again";
    // Mounted again: every copy is found, and goes only once told.
    KeptCopyRecord::SetStatusLook({});
    EXPECT_EQ(start(), all);
    EXPECT_EQ(start(), QStringList());
    for (const QString& folder : {volume, volume + "/sub"})
        EXPECT_EQ(FileBytes(folder + "/.part.tvrprt.0000000a.old"), "kept");
}

TEST_F(KeptCopyLeftoversTest, AVolumeThatNeverAnswersHoldsNeitherTheStartNorTheProgramsEndAndItsNoteStays)
{
    const QString share = m_root + "/share";
    leave(Kind_::OldContent, share + "/part.tvrprt", share + "/.part.tvrprt.0000000a.old");
    const QStringList notLookedAt = {"?.part.tvrprt.0000000a.old"};
    // A program whose start finds the share's folder never answering: each
    // start returns at the bound, telling the note as not looked at even as
    // the user lets the missing ones go, and the program then ends, its
    // looks left behind.
    EXPECT_EXIT(
        {
            const bool told = [&] {
                const HungStatusLook hung(share);
                const QStringList first = start(true);
                HungStatusLook::AwaitLooksLeftBehind();
                return first == notLookedAt && start(true) == notLookedAt;
            }();
            std::exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    HungStatusLook::AwaitLooksLeftBehind();
    // The share answers at the next start: the copy is found and told.
    EXPECT_EQ(start(), QStringList{".part.tvrprt.0000000a.old"});
    EXPECT_EQ(start(), QStringList());
}

TEST_F(KeptCopyLeftoversTest, ANoteGoesOnlyWhenTheSystemSaysItsCopyIsNotThereAndElseTellsWhy)
{
    // The look at one place fails with the system's reason: the copy's
    // folder made unreadable (the folder itself found), a disk's read
    // error, the folder refused by one above it; or the copy is not there,
    // in its folder found as it was.
    const QString copy = ".part.tvrprt.0000000a.old";
    struct Case
    {
        const char* name;
        bool atFolder;
        int error;
        QStringList told;
    };
    const std::vector<Case> cases = {
        {"a folder made unreadable", false, EACCES, {"?" + copy + " (" + copy + ": Permission denied)"}},
        {"a disk's read error", false, EIO, {"?" + copy + " (" + copy + ": Input/output error)"}},
        {"a folder refused", true, EACCES, {"?" + copy + " (share: Permission denied)"}},
        {"a folder that fails to read", true, EIO, {"?" + copy + " (share: Input/output error)"}},
        {"a copy not there", false, ENOENT, {}},
    };
    // Where the looks tell which process they run in.
    const QByteArray looker = native(m_root + "/looker");
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        const QString folder = m_root + QStringLiteral("/case%1/share").arg(index);
        leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/" + copy);
        // A folder that refuses the look refuses it at all it holds.
        const QByteArray failing = native(c.atFolder ? folder : folder + "/" + copy);
        KeptCopyRecord::SetStatusLook([failing, error = c.error, looker](const QByteArray& path,
                                                                         struct stat& status,
                                                                         KeptCopyRecord::VolumeSeen& volume,
                                                                         bool follow) {
            const int fd = ::open(looker.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const pid_t self = ::getpid();
            if (fd >= 0 && ::write(fd, &self, sizeof self) == ssize_t(sizeof self))
                ::close(fd);
            if (path == failing || path.startsWith(failing + '/')) {
                errno = error;
                return -1;
            }
            return KeptCopyRecord::SystemStatus(path, status, volume, follow);
        });
        // Told again while the look fails, even as the user lets the
        // missing ones go.
        EXPECT_EQ(start(true), c.told) << c.name;
        EXPECT_EQ(start(true), c.told) << c.name;
        KeptCopyRecord::SetStatusLook({});
        EXPECT_EQ(start(), c.told.isEmpty() ? QStringList() : QStringList{copy}) << c.name;
        EXPECT_EQ(FileBytes(folder + "/" + copy), "kept") << c.name;
        EXPECT_EQ(m_state.Entries(), QStringList()) << c.name;
    }
    // Each look ran in a process other than the program's.
    const QByteArray seen = FileBytes(QFile::decodeName(looker));
    ASSERT_EQ(seen.size(), qsizetype(sizeof(pid_t)));
    pid_t lookedIn = 0;
    std::memcpy(&lookedIn, seen.constData(), sizeof lookedIn);
    EXPECT_NE(lookedIn, ::getpid());
}

TEST_F(KeptCopyLeftoversTest, ACopyAtItsPlaceIsFoundOnWhateverVolumeAndOnlyOneNotThereIsJudgedByItsVolume)
{
    // The folder's volume as noted and as a later start finds it: its
    // device (the same, or the next), its file system's UUID and the birth
    // time of the folder its mount shows ("-" where not read). A note of an
    // earlier version names the devices and file systems, or the devices,
    // alone.
    const QString copy = ".part.tvrprt.0000000a.old";
    struct Case
    {
        const char* name;
        QByteArray notedUuid;
        QByteArray notedBirth;
        // The places line ends before the UUIDs (an earlier version's).
        bool earlierNote;
        dev_t deviceShift;
        const char* uuidNow;
        std::optional<std::pair<qint64, quint32>> birthNow;
        bool sameVolume;
    };
    using Birth = std::pair<qint64, quint32>;
    const Birth born{1700000000, 5};
    const Birth bornElsewhen{1700000000, 6};
    const std::vector<Case> cases = {
        {"the same volume", "one", "1700000000.5", false, 0, "one", born, true},
        {"the same volume, mounted again under another device", "one", "1700000000.5", false, 1, "one", born,
         true},
        {"another volume on the device, of another UUID", "one", "1700000000.5", false, 0, "two", born,
         false},
        {"another volume on the device, born elsewhen", "one", "1700000000.5", false, 0, "one", bornElsewhen,
         false},
        {"another volume on the device, of no UUID, born elsewhen", "one", "1700000000.5", false, 0, "",
         bornElsewhen, false},
        {"the UUID read only now, the birth both times", "-", "1700000000.5", false, 0, "one", born, true},
        {"the UUID read only when noted, the birth both times", "one", "1700000000.5", false, 1, "", born,
         true},
        {"the UUID alone, read both times", "one", "-", false, 0, "one", std::nullopt, true},
        {"a volume that gives neither, under the same device", "-", "-", false, 0, "", std::nullopt, false},
        {"a volume that gave neither, giving them now", "-", "-", false, 0, "one", born, false},
        {"an earlier note, under the same device", "", "", true, 0, "one", born, false},
    };
    // The copy at its place, whole; at its place but cut short while it was
    // made, the file untouched; or gone from there.
    enum class Copy
    {
        Whole,
        CutShort,
        Gone,
    };
    int made = 0;
    for (const Case& c : cases) {
        for (const Copy at : {Copy::Whole, Copy::CutShort, Copy::Gone}) {
            const std::string label = std::string(c.name) + (at == Copy::Whole      ? ", the copy whole"
                                                             : at == Copy::CutShort ? ", the copy cut short"
                                                                                    : ", the copy gone");
            const QString folder = m_root + QStringLiteral("/case%1").arg(++made);
            leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/" + copy, at != Copy::CutShort);
            if (at == Copy::Gone) {
                ASSERT_TRUE(QFile::remove(folder + "/" + copy));
            }
            struct stat status = {};
            ASSERT_EQ(::stat(native(folder).constData(), &status), 0);
            const QByteArray device = QByteArray::number(qulonglong(status.st_dev));
            notePlaces(device + ' ' + device + " 77 77" +
                       (c.earlierNote ? QByteArray()
                                      : ' ' + c.notedUuid + ' ' + c.notedUuid + ' ' + c.notedBirth + ' ' +
                                            c.notedBirth));
            KeptCopyRecord::SetStatusLook([folder = native(folder), c](const QByteArray& path,
                                                                       struct stat& found,
                                                                       KeptCopyRecord::VolumeSeen& volume,
                                                                       bool follow) {
                const int result = KeptCopyRecord::SystemStatus(path, found, volume, follow);
                if (path == folder) {
                    found.st_dev += c.deviceShift;
                    volume.fileSystem = 77 + c.deviceShift;
                    volume.marks = {};
                    std::strcpy(volume.marks.uuid, c.uuidNow);
                    if (c.birthNow) {
                        volume.marks.born = true;
                        volume.marks.bornSeconds = c.birthNow->first;
                        volume.marks.bornNanoseconds = c.birthNow->second;
                    }
                }
                return result;
            });
            // A copy found is told whatever volume holds it, and stays; one
            // cut short goes only where its folder is known to be on the
            // volume noted, as then the file is known untouched. A copy gone
            // lets its note go only where its folder is known so: else its
            // volume may not be mounted, or another lie in its stead.
            QStringList told = {copy};
            if (at == Copy::CutShort && c.sameVolume)
                told.clear();
            if (at == Copy::Gone)
                told = c.sameVolume ? QStringList() : QStringList{"!" + copy};
            EXPECT_EQ(start(true), told) << label;
            EXPECT_EQ(QFileInfo::exists(folder + "/" + copy),
                      at == Copy::Whole || (at == Copy::CutShort && !c.sameVolume))
                << label;
            EXPECT_EQ(m_state.Entries(), QStringList()) << label;
        }
    }
}

TEST_F(KeptCopyLeftoversTest, ANoteNamesItsVolumeByWhatAnotherOnItsDeviceCannotShare)
{
    // Noted as the writers note it, and looked at by the start as it looks:
    // the system's own marks of the volume, read twice, agree.
    const QString folder = m_root + "/folder";
    leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/.part.tvrprt.0000000a.old");
    QByteArray places;
    for (const QByteArray& line : FileBytes(m_state.Path() + "/" + m_state.Entries().value(0)).split('\n'))
        if (line.startsWith("places "))
            places = line;
    const QList<QByteArray> fields = places.split(' ');
    ASSERT_EQ(fields.size(), 9) << places.constData();
    // Both folders are one.
    for (int field = 1; field < 9; field += 2)
        EXPECT_EQ(fields[field], fields[field + 1]) << places.constData();
    EXPECT_EQ(fields[5], QByteArray("device%20") + fields[1]) << "named by the test's look";
    {
        VolumeMarks::SetLook(nullptr);
        VolumeMarks::Marks first;
        VolumeMarks::Marks again;
        VolumeMarks::Read(native(folder).constData(), first);
        VolumeMarks::Read(native(m_root).constData(), again);
        EXPECT_EQ(first, again) << "a folder and the one above it, on one volume";
        EXPECT_EQ(VolumeMarks::KnownSame(first, again), first.uuid[0] != 0 || first.born);
        // Another volume (the system's memory-backed one, where the test's
        // folder is not on it) is never known to be this one.
        struct stat here = {};
        struct stat memory = {};
        VolumeMarks::Marks other;
        VolumeMarks::Read("/dev/shm", other);
        ASSERT_EQ(::stat(native(folder).constData(), &here), 0);
        if (::stat("/dev/shm", &memory) == 0 && memory.st_dev != here.st_dev) {
            EXPECT_FALSE(VolumeMarks::KnownSame(first, other));
        }
    }
}

TEST_F(KeptCopyLeftoversTest, AnythingButAFileAtTheCopysPlaceKeepsItsNoteToldAsNotAFile)
{
    const QString copy = ".part.tvrprt.0000000a.old";
    struct Case
    {
        const char* name;
        // Whether the copy was whole and the file then written.
        bool touched;
        // Puts something else at the copy's place.
        std::function<bool(const QString& place)> make;
        QStringList told;
    };
    const auto folderThere = [](const QString& place) { return QFile::remove(place) && QDir().mkdir(place); };
    const std::vector<Case> cases = {
        {"a folder", true, folderThere, {"#" + copy}},
        {"a link to the copy, renamed",
         true,
         [](const QString& place) {
             return QFile::rename(place, place + " renamed") &&
                    ::symlink(native(place + " renamed").constData(), native(place).constData()) == 0;
         },
         {"#" + copy}},
        {"a named pipe",
         true,
         [](const QString& place) {
             return QFile::remove(place) && ::mkfifo(native(place).constData(), 0600) == 0;
         },
         {"#" + copy}},
        // Nothing of the file's is lost: it was never written.
        {"a folder, the copy never made whole", false, folderThere, {}},
    };
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        const QString folder = m_root + QStringLiteral("/case%1").arg(index);
        leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/" + copy, c.touched);
        ASSERT_TRUE(c.make(folder + "/" + copy)) << c.name;
        // Told at every start, until the user lets it go.
        EXPECT_EQ(start(), c.told) << c.name;
        EXPECT_EQ(start(), c.told) << c.name << ", told again";
        EXPECT_EQ(start(true), c.told) << c.name << ", let go";
        EXPECT_EQ(start(), QStringList()) << c.name;
        EXPECT_EQ(m_state.Entries(), QStringList()) << c.name;
    }
    EXPECT_EQ(FileBytes(m_root + "/case1/" + copy + " renamed"), "kept");
}

TEST_F(KeptCopyLeftoversTest, ALookThatEndsOrWritesWhatIsNotAnAnswerIsToldSoAndHoldsBackNoNoteOfAnotherVolume)
{
    // Read first, a note of a share, a volume of its own; then notes of
    // this computer's disk: a copy beside its file, and one kept in the
    // state folder for a file of the share.
    const QString share = m_root + "/share";
    const QString local = m_root + "/local";
    const QString shareCopy = ".part.tvrprt.0000000a.old";
    struct Case
    {
        const char* name;
        void (*look)();
        QString told;
    };
    const std::vector<Case> cases = {
        {"killed", brokenlook::Killed, "?" + shareCopy + " (ended)"},
        {"ended before it told anything", brokenlook::CutShort, "?" + shareCopy + " (ended)"},
        // Three bytes, then the look's one record.
        {"wrote bytes not its answer's", brokenlook::WritesStrayBytes,
         "?" + shareCopy + " (strange from byte 0 of 23)"},
        {"wrote more than any answer", brokenlook::WritesTooMuch, "?" + shareCopy + " (too much)"},
    };
    // The looks here end on their own: the bound is for a volume that never
    // answers.
    KeptCopyRecord::SetLookBound(600 * 1000);
    for (const Case& c : cases) {
        for (const QString& name : m_state.Entries())
            ASSERT_TRUE(QFile::remove(m_state.Path() + "/" + name));
        leave(Kind_::OldContent, share + "/part.tvrprt", share + "/" + shareCopy, true, "in-place-0.record");
        notePlaces("1 1 77 77", "in-place-0.record");
        leave(Kind_::OldContent, local + "/asm.tvrasm", local + "/.asm.tvrasm.0000000b.old", true,
              "in-place-1.record");
        leave(Kind_::OldContent, share + "/drw.tvrdrw", m_state.Path() + "/drw.tvrdrw.0000000c.old", true,
              "in-place-2.record");
        const auto [device, fileSystem] = volumeOf(m_state.Path());
        notePlaces("1 " + device + " 77 " + fileSystem, "in-place-2.record");
        // The share's look goes wrong at whatever it is asked of the share.
        KeptCopyRecord::SetStatusLook([share = native(share), look = c.look](
                                          const QByteArray& path, struct stat& status,
                                          KeptCopyRecord::VolumeSeen& volume, bool follow) {
            if (path == share || path.startsWith(share + '/'))
                look();
            return KeptCopyRecord::SystemStatus(path, status, volume, follow);
        });
        QStringList told = {c.told, ".asm.tvrasm.0000000b.old", "drw.tvrdrw.0000000c.old"};
        told.sort();
        EXPECT_EQ(start(true), told) << c.name;
        // The share's note stays, whatever its look wrote; the copy kept in
        // the state folder is the user's to remove.
        EXPECT_EQ(m_state.Entries(), (QStringList{"drw.tvrdrw.0000000c.old", "in-place-0.record"})) << c.name;
        EXPECT_EQ(FileBytes(share + "/" + shareCopy), "kept") << c.name;
    }
}

TEST_F(KeptCopyLeftoversTest, ANoteOnAVolumeThatAnswersIsJudgedBehindAnyNumberOfVolumesThatDoNot)
{
    // Read first, the notes of twenty volumes that never answer (stopped
    // FUSE volumes), each of a pair of volumes of its own or, from an
    // earlier version, naming none; then a note of this computer's disk.
    constexpr size_t kSilent = 20;
    const QString silent = m_root + "/silent";
    const QString local = m_root + "/local";
    QStringList told;
    for (size_t index = 0; index < kSilent; ++index) {
        const QString folder = silent + "/" + QString::number(index);
        const QString copy = QStringLiteral(".part.tvrprt.%1.old").arg(index, 8, 16, QLatin1Char('0'));
        const QString name = QStringLiteral("in-place-a%1.record").arg(index, 2, 10, QLatin1Char('0'));
        leave(Kind_::OldContent, folder + "/part.tvrprt", folder + "/" + copy, true, name);
        const QByteArray volume = QByteArray::number(qulonglong(1000 + index));
        notePlaces(index % 4 == 3 ? QByteArray()
                                  : volume + ' ' + volume + " - - " + volume + ' ' + volume + " - -",
                   name);
        told << "?" + copy + " (ended)";
    }
    leave(Kind_::OldContent, local + "/asm.tvrasm", local + "/.asm.tvrasm.0000000b.old", true,
          "in-place-z.record");
    told << ".asm.tvrasm.0000000b.old";
    told.sort();
    // Each look tells the test, through a named pipe, that it began: a
    // silent one, then waits for ever; the answering one goes on.
    struct Report
    {
        std::int32_t silent;
        std::int32_t process;
    };
    const QByteArray reports = native(m_root + "/reports");
    ASSERT_EQ(::mkfifo(reports.constData(), 0600), 0);
    const int heard = ::open(reports.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(heard, 0);
    KeptCopyRecord::SetStatusLook([silent = native(silent) + '/', local = native(local) + '/', reports](
                                      const QByteArray& path, struct stat& status,
                                      KeptCopyRecord::VolumeSeen& volume, bool follow) {
        const bool quiet = path.startsWith(silent);
        if (quiet || path.startsWith(local)) {
            const Report report{quiet, ::getpid()};
            const int fd = ::open(reports.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::write(fd, &report, sizeof report) != ssize_t(sizeof report))
                ::_exit(1);
            ::close(fd);
            while (quiet)
                ::pause();
        }
        return KeptCopyRecord::SystemStatus(path, status, volume, follow);
    });
    // Once every silent look waits and the answering one was made, the
    // silent ones are killed: the start, which would wait out its bound for
    // them, returns. An answering look held behind a silent one is never
    // made, and the start then waits out the bound, which only a fault
    // reaches.
    KeptCopyRecord::SetLookBound(60 * 1000);
    std::thread watcher([heard] {
        std::set<pid_t> quiet;
        bool answered = false;
        while (!answered || quiet.size() < kSilent) {
            Report report = {};
            const ssize_t got = ::read(heard, &report, sizeof report);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != ssize_t(sizeof report) || report.process == 0)
                return;
            if (report.silent)
                quiet.insert(report.process);
            else
                answered = true;
        }
        for (const pid_t process : quiet)
            ::kill(process, SIGKILL);
    });
    const QStringList seen = start();
    const Report returned = {};
    EXPECT_EQ(::write(heard, &returned, sizeof returned), ssize_t(sizeof returned));
    watcher.join();
    ::close(heard);
    EXPECT_EQ(seen, told);
    EXPECT_EQ(m_state.Entries().size(), qsizetype(kSilent));
}

TEST_F(KeptCopyLeftoversTest, ANoteNeverWrittenGoesAndOneStillBeingWrittenOrNotOursStays)
{
    const QByteArray file = native(m_root + "/part.tvrprt").toPercentEncoding();
    const QByteArray named = "kestBrenlow kept copy\ncopying\nkind old-content\nfile " + file + "\n";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool locked;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"empty", "", false, false},
        {"cut in its mark", "kestBrenlow kep", false, false},
        {"cut in an earlier version's mark", "kestBrenlow write in", false, false},
        {"cut before its copy", named, false, false},
        {"cut in its copy's path", named + "copy " + file.left(4), false, false},
        {"cut in its places", named + "copy " + file + ".old\nplaces 12", false, false},
        {"empty, its writer at work", "", true, true},
        {"no note of this program's", "a note\n", false, true},
    };
    std::vector<int> held;
    for (size_t index = 0; index < cases.size(); ++index) {
        const QString path = m_state.Path() + QStringLiteral("/in-place-%1.record").arg(index);
        ASSERT_TRUE(writeBytes(path, cases[index].bytes));
        if (cases[index].locked) {
            held.push_back(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(start(true), QStringList());
        for (size_t index = 0; index < cases.size(); ++index)
            EXPECT_EQ(QFileInfo::exists(m_state.Path() + QStringLiteral("/in-place-%1.record").arg(index)),
                      cases[index].stays)
                << cases[index].name << ", start " << round;
    }
    for (const int fd : held)
        ::close(fd);
}

TEST_F(KeptCopyLeftoversTest, ANoteWhosePathHoldsANulIsNotActedOn)
{
    // A file of the user's, named by the part of the copy's path before
    // the NUL; the copy was being made, so a copy there would go.
    const QString file = m_root + "/part.tvrprt";
    const QString victim = m_root + "/victim";
    ASSERT_TRUE(writeBytes(victim, "the user's"));
    const QByteArray note = "kestBrenlow kept copy\ncopying\nkind old-content\nfile " +
                            native(file).toPercentEncoding() + "\ncopy " +
                            native(victim).toPercentEncoding() + "%00.part.tvrprt.0000000a.old\n";
    ASSERT_TRUE(writeBytes(m_state.Path() + "/in-place-1.record", note));
    EXPECT_EQ(start(true), QStringList());
    EXPECT_EQ(FileBytes(victim), "the user's");
    EXPECT_EQ(m_state.Entries(), QStringList{"in-place-1.record"});
}

TEST_F(KeptCopyLeftoversTest, ACopyOfARunsOwnFileIsNotedWithThatRunAndNoLaterStartAsksAfterIt)
{
    const QString run = m_root + "/run";
    const QString sample = run + "/Sample documents/s1.tvrprt";
    const QString mine = m_root + "/mine/part.tvrprt";
    qputenv("KEST_RUN_FOLDER", native(run));
    leave(Kind_::OldContent, sample, sample + ".0000000a.old");
    leave(Kind_::OldContent, mine, mine + ".0000000b.old");
    qunsetenv("KEST_RUN_FOLDER");
    EXPECT_EQ(TempStateFolder::EntriesOf(run + "/kestBrenlow-state").size(), 1);
    // The run ends, and its folder goes with it.
    ASSERT_TRUE(QDir(run).removeRecursively());
    EXPECT_EQ(start(), QStringList{"part.tvrprt.0000000b.old"});
    EXPECT_EQ(m_state.Entries(), QStringList());
}

} // namespace keptcopyrecord
