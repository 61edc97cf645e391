// The kept original of a file the bulk check-in writes: a copy, never a
// second name of the file; put back only while the file is still the one
// the check-in wrote, never over a save or a removal of the user's, never
// deleted while it was not put back, and put back with the original's
// owner, mode and times, whether the check-in's writes replaced the file or
// wrote it in place.

#include "RefusedSwapBack.h"
#include "operations/kestOriginalFile.h"
#include "platform/KeptCopyRecord.h"
#include "platform/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/ReachableTempDir.h"
#include "support/UserFileConditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace originalfiletest {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Whole, through a new file renamed over the old, as the document writers
// and most editors save.
void saveByRename(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    writeBytes(temporary, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

// Into the same file, as a program that keeps its document open saves.
void saveInPlace(const QString& path, const QByteArray& bytes)
{
    writeBytes(path, bytes);
}

struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace originalfiletest

using namespace originalfiletest;

class OriginalFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("part.doc"));
        writeBytes(m_path, "original bytes");
    }

    // The folder's files besides the user's own.
    QStringList others() const
    {
        QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.removeAll(QStringLiteral("part.doc"));
        return files;
    }

    ReachableTempDir m_dir;
    QString m_path;
};

TEST_F(OriginalFileTest, TheOriginalGoesBackOnlyOverTheFileTheCheckInWrote)
{
    const QString beside = kestOriginalFile::PlainKeptName(m_path, 1);
    struct Case
    {
        const char* name;
        bool checkInWrites;
        std::function<void(const QString&)> user;
        kestOriginalFile::RestoreResult result;
        QByteArray file;
        QStringList others;
    } const cases[] = {
        {"written, untouched", true, {}, kestOriginalFile::Restored, "original bytes", {}},
        {"never written", false, {}, kestOriginalFile::NotWritten, "original bytes", {}},
        {"never written, saved by the user",
         false,
         [](const QString& p) { saveByRename(p, "user's save"); },
         kestOriginalFile::NotWritten,
         "user's save",
         {}},
        {"written, saved by rename",
         true,
         [](const QString& p) { saveByRename(p, "user's save"); },
         kestOriginalFile::KeptBesideNewer,
         "user's save",
         {"part (original).doc"}},
        {"written, saved in place",
         true,
         [](const QString& p) { saveInPlace(p, "user's save in place"); },
         kestOriginalFile::KeptBesideNewer,
         "user's save in place",
         {"part (original).doc"}},
        {"written, removed by the user",
         true,
         [](const QString& p) { QFile::remove(p); },
         kestOriginalFile::KeptFileGone,
         "<missing>",
         {"part (original).doc"}},
    };
    for (const bool keptBeside : {true, false}) {
        for (const Case& c : cases) {
            const std::string label =
                std::string(c.name) + (keptBeside ? ", kept beside" : ", kept in the state folder");
            writeBytes(m_path, "original bytes");
            {
                kestOriginalFile original(m_path);
                original.m_bTryBeside = keptBeside;
                ASSERT_TRUE(original.Keep()) << label;
                if (c.checkInWrites)
                    saveByRename(m_path, "the vault's values");
                original.NoteWritten();
                if (c.user)
                    c.user(m_path);
                EXPECT_EQ(original.Restore(), c.result) << label;
                if (!c.others.isEmpty()) {
                    EXPECT_EQ(original.KeptPath(), beside) << label;
                }
            }
            EXPECT_EQ(bytesOf(m_path), c.file) << label;
            EXPECT_EQ(others(), c.others) << label;
            if (!c.others.isEmpty()) {
                EXPECT_EQ(bytesOf(beside), QByteArray("original bytes")) << label;
            }
            QFile::remove(beside);
        }
    }
}

// A file the user listed through a link: the check-in writes the file the
// link names, so that file's original is the one kept, beside it, and the
// one that goes back; the link is never replaced.
TEST_F(OriginalFileTest, ThroughALinkTheFileItNamesIsKeptAndPutBack)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("real"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("load"));
    const QString real = QDir(m_dir.filePath("real")).canonicalPath();
    const QString target = real + "/report.doc";
    const QString link = m_dir.filePath("load/report.doc");
    ASSERT_EQ(::symlink("../real/report.doc", QFile::encodeName(link).constData()), 0);
    const QString beside = real + "/report (original).doc";
    const auto files = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const struct
    {
        const char* name;
        std::function<void()> user;
        kestOriginalFile::RestoreResult result;
        QByteArray file;
        QStringList real;
    } cases[] = {
        {"untouched", {}, kestOriginalFile::Restored, "original bytes", {"report.doc"}},
        {"saved by the user through the link",
         [&] { ASSERT_TRUE(SaveWholeFile(link, "user's save")); },
         kestOriginalFile::KeptBesideNewer,
         "user's save",
         {"report (original).doc", "report.doc"}},
        {"removed by the user",
         [&] { QFile::remove(target); },
         kestOriginalFile::KeptFileGone,
         "<missing>",
         {"report (original).doc"}},
    };
    for (const bool keptBeside : {true, false}) {
        for (const auto& c : cases) {
            const std::string label =
                std::string(c.name) + (keptBeside ? ", kept beside" : ", kept in the state folder");
            writeBytes(target, "original bytes");
            {
                kestOriginalFile original(link);
                original.m_bTryBeside = keptBeside;
                ASSERT_TRUE(original.Keep()) << label;
                if (keptBeside) {
                    EXPECT_EQ(QFileInfo(original.KeptPath()).absolutePath(), real) << label;
                }
                {
                    // As the check-in writes: within the original's scope.
                    const UserFileWriteScope keptOnly = original.WriteScope();
                    ASSERT_TRUE(SaveWholeFile(link, "the vault's values")) << label;
                    original.NoteWritten(keptOnly);
                }
                if (c.user)
                    c.user();
                EXPECT_EQ(original.Restore(), c.result) << label;
                EXPECT_EQ(original.GetPath(), link) << label;
            }
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << label;
            EXPECT_EQ(bytesOf(target), c.file) << label;
            EXPECT_EQ(files(real), c.real) << label;
            EXPECT_EQ(files(m_dir.filePath("load")), QStringList({"report.doc"})) << label;
            if (c.real.contains("report (original).doc")) {
                EXPECT_EQ(bytesOf(beside), QByteArray("original bytes")) << label;
            }
            QFile::remove(beside);
        }
    }
}

TEST_F(OriginalFileTest, AFileTheCheckInNeverWroteIsNotTouched)
{
    // The file must not come back as a copy of itself: a new inode, owner
    // or time would be a change the check-in never made.
    const struct stat before = statOf(m_path);
    {
        kestOriginalFile original(m_path);
        ASSERT_TRUE(original.Keep());
        original.NoteWritten();
        EXPECT_EQ(original.Restore(), kestOriginalFile::NotWritten);
    }
    const struct stat after = statOf(m_path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(OriginalFileTest, ACopyBackKeepsTheOriginalsOwnerAndTimesAndARightNarrowedSince)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0640), 0);
    const timespec times[2] = {{1000000000, 0}, {1100000000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), times, 0), 0);
    // Only a privileged test can give the file another owner to keep.
    const bool otherOwner = ::geteuid() == 0;
    if (otherOwner) {
        ASSERT_EQ(::chown(QFile::encodeName(m_path).constData(), 65534, 65534), 0);
    }
    const struct stat before = statOf(m_path);
    {
        kestOriginalFile original(m_path);
        ASSERT_TRUE(original.Keep());
        ASSERT_TRUE(SaveWholeFile(m_path, "the vault's values"));
        // Another program narrows the file meanwhile: that stays.
        ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0600), 0);
        original.NoteWritten();
        EXPECT_EQ(original.Restore(), kestOriginalFile::Restored);
    }
    // Before reading it, which moves its access time.
    const struct stat after = statOf(m_path);
    EXPECT_EQ(bytesOf(m_path), QByteArray("original bytes"));
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    if (otherOwner) {
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
    EXPECT_TRUE(others().isEmpty());
}

TEST_F(OriginalFileTest, NoStepOfTheCheckInSetsBackARightAnotherProgramChanged)
{
    // The file is narrowed while the check-in works on it, before its first
    // write or between two: the check-in's writes keep what they find, and
    // nothing afterwards sets the file's rights back to those kept.
    using namespace userfileconditions;
    const bool root = ::geteuid() == 0;
    const auto narrow = [](const QString& path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const auto maskNothing = [](const QString& path) {
        // The access list's mask set to nothing: the user it names reads no more.
        QByteArray list = accessList(kWriter);
        list[4 + 3 * 8 + 2] = 0;
        return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", list.constData(),
                          size_t(list.size()), 0) == 0;
    };
    const struct
    {
        const char* name;
        mode_t mode;
        bool accessList;
        bool beforeFirstWrite;
        std::function<bool(const QString&)> change;
    } cases[] = {
        {"0644 narrowed to 0600 before the first write", 0644, false, true,
         [&](const QString& p) { return narrow(p, 0600); }},
        {"0644 narrowed to 0600 between the writes", 0644, false, false,
         [&](const QString& p) { return narrow(p, 0600); }},
        {"0640 narrowed to 0600 between the writes", 0640, false, false,
         [&](const QString& p) { return narrow(p, 0600); }},
        {"an access list's mask set to nothing", 0640, true, false, maskNothing},
    };
    for (const auto& c : cases) {
        writeBytes(m_path, "original bytes");
        ASSERT_TRUE(narrow(m_path, c.mode)) << c.name;
        if (c.accessList) {
            const QByteArray list = accessList(kWriter);
            if (!root || ::setxattr(QFile::encodeName(m_path).constData(), "system.posix_acl_access",
                                    list.constData(), size_t(list.size()), 0) != 0) {
                std::cout << "skipped (no access list here): " << c.name << '\n';
                continue;
            }
        }
        const auto rights = [this] {
            return ownerAndMode(m_path).toStdString() + ' ' +
                   attribute(m_path, "system.posix_acl_access").toHex().toStdString();
        };
        kestOriginalFile original(m_path);
        ASSERT_TRUE(original.Keep()) << c.name;
        std::string changed;
        if (c.beforeFirstWrite) {
            ASSERT_TRUE(c.change(m_path)) << c.name;
            changed = rights();
        }
        ASSERT_TRUE(SaveWholeFile(m_path, "the vault's values")) << c.name;
        original.NoteWritten();
        if (!c.beforeFirstWrite) {
            ASSERT_TRUE(c.change(m_path)) << c.name;
            changed = rights();
        }
        ASSERT_TRUE(SaveWholeFile(m_path, "the vault's values, with the date")) << c.name;
        original.NoteWritten();
        EXPECT_EQ(rights(), changed) << c.name;
        original.Discard();
        EXPECT_EQ(bytesOf(m_path), QByteArray("the vault's values, with the date")) << c.name;
    }
}

TEST_F(OriginalFileTest, AnOriginalThatCouldNotGoBackIsKeptWhereTheUserFindsIt)
{
    // A full disk: the original's bytes cannot be written back. The file-size
    // limit makes that write fail for real, whoever runs the test.
    const QByteArray originalBytes(256 * 1024, 'o');
    for (const bool beside : {true, false}) {
        writeBytes(m_path, originalBytes);
        QString kept;
        {
            kestOriginalFile original(m_path);
            original.m_bTryBeside = beside;
            ASSERT_TRUE(original.Keep());
            saveByRename(m_path, "the vault's values");
            original.NoteWritten();
            const FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.IsActive());
            EXPECT_EQ(original.Restore(), kestOriginalFile::RestoreFailed);
            kept = original.KeptPath();
        }
        EXPECT_EQ(kept, kestOriginalFile::PlainKeptName(m_path, 1)) << beside;
        EXPECT_EQ(bytesOf(kept), originalBytes) << "the destructor keeps it";
        EXPECT_EQ(bytesOf(m_path), QByteArray("the vault's values"));
        EXPECT_EQ(others(), QStringList{"part (original).doc"});
        QFile::remove(kept);
    }
}

TEST_F(OriginalFileTest, AnOriginalPutBackOverASaveThatCouldNotGoBackSaysWhereTheSaveLies)
{
    // Another program saves the file in the instant the original is swapped
    // in, so the swap brings that save out under a hidden name, and the
    // swap back is refused: the answer says what the file holds and where
    // the save lies, and nothing is lost.
    using refusedswapback::Refusal;
    const struct
    {
        const char* name;
        Refusal refusal;
        kestOriginalFile::RestoreResult result;
        QByteArray file;
        bool saveFound;
        QStringList plain;
    } cases[] = {
        {"the system refuses", Refusal::Eio, kestOriginalFile::RestoredOverSave, "original bytes", true, {}},
        {"the hidden name is moved away",
         Refusal::HiddenNameMovedAway,
         kestOriginalFile::RestoredOverSave,
         "original bytes",
         false,
         {refusedswapback::movedName()}},
        {"saved again, then the system refuses",
         Refusal::SavedAgainThenEio,
         kestOriginalFile::KeptBesideNewer,
         "a later save",
         true,
         {"part (original).doc"}},
    };
    const QString beside = kestOriginalFile::PlainKeptName(m_path, 1);
    const auto noSeam = qScopeGuard([] { kestOriginalFile::SetPutBackRename({}); });
    for (const auto& c : cases) {
        for (const QString& name : others())
            QFile::remove(m_dir.filePath(name));
        writeBytes(m_path, "original bytes");
        QString hidden;
        int swaps = 0;
        kestOriginalFile::SetPutBackRename(refusedswapback::rename(m_path, c.refusal, hidden, swaps));
        {
            kestOriginalFile original(m_path);
            ASSERT_TRUE(original.Keep()) << c.name;
            saveByRename(m_path, "the vault's values");
            original.NoteWritten();
            EXPECT_EQ(original.Restore(), c.result) << c.name;
            EXPECT_EQ(swaps, 2) << c.name << ": the swap, then the swap back";
            EXPECT_EQ(original.SavePath(), hidden) << c.name;
            EXPECT_EQ(original.IsSaveFound(), c.saveFound) << c.name;
            EXPECT_EQ(original.KeptPath(), c.plain.contains("part (original).doc") ? beside : QString())
                << c.name;
        }
        EXPECT_EQ(bytesOf(m_path), c.file) << c.name;
        EXPECT_EQ(bytesOf(c.saveFound ? hidden : m_dir.filePath(refusedswapback::movedName())),
                  QByteArray("another program's save"))
            << c.name;
        if (c.plain.contains("part (original).doc")) {
            EXPECT_EQ(bytesOf(beside), QByteArray("original bytes")) << c.name;
        }
        // Nothing else: the original is not kept twice, no copy is left over.
        QStringList expected = c.plain;
        if (c.saveFound)
            expected.append(QFileInfo(hidden).fileName());
        QStringList found = others();
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST_F(OriginalFileTest, TheOriginalIsACopyThatAWriteInPlaceLeavesAsItWas)
{
    // A second name of the file would make the writers write it in place,
    // and a write in place would change such a kept original with the file.
    // Whether the check-in's write replaced the file or wrote into it, the
    // file has one name while it is written and gets its original back.
    const struct
    {
        const char* name;
        void (*write)(const QString&, const QByteArray&);
    } writes[] = {
        {"replaced", saveByRename},
        {"written in place", saveInPlace},
    };
    for (const auto& w : writes) {
        writeBytes(m_path, "original bytes");
        const struct stat before = statOf(m_path);
        {
            kestOriginalFile original(m_path);
            ASSERT_TRUE(original.Keep()) << w.name;
            EXPECT_EQ(statOf(m_path).st_nlink, 1u) << w.name;
            EXPECT_EQ(QFileInfo(original.KeptPath()).absolutePath(), m_dir.path()) << w.name;
            w.write(m_path, "the vault's values, longer than the original");
            original.NoteWritten();
            ASSERT_TRUE(original.IsWritten()) << w.name;
            EXPECT_EQ(original.Restore(), kestOriginalFile::Restored) << w.name;
        }
        const struct stat after = statOf(m_path);
        EXPECT_EQ(bytesOf(m_path), QByteArray("original bytes")) << w.name;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << w.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << w.name;
        EXPECT_TRUE(others().isEmpty()) << w.name << ": " << others().join(',').toStdString();
    }
}

TEST_F(OriginalFileTest, ASaveRightAfterTheOriginalWentBackKeepsItsOwnTimes)
{
    // Another program saves the file, keeping its size, right after the
    // original's bytes went back and before the original's times would
    // follow them: the save keeps its own times, or it would pass for the
    // original, whether the put-back replaced the file or wrote into it (the
    // file has a second name).
    for (const bool twoNames : {false, true}) {
        const char* label = twoNames ? "written in place" : "replaced";
        const QString folder = m_dir.filePath(QLatin1String(label));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/part.doc");
        writeBytes(path, "original bytes");
        if (twoNames) {
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".other").constData()),
                0);
        }
        kestOriginalFile original(path);
        ASSERT_TRUE(original.Keep()) << label;
        saveInPlace(path, "the vault's values");
        original.NoteWritten();
        const QByteArray save = "another save!!";
        ASSERT_EQ(save.size(), QByteArray("original bytes").size());
        struct stat saved = {};
        UserFileReplacement::SetAfterReplaceHook([&] {
            saveInPlace(path, save);
            saved = statOf(path);
        });
        const auto noHook = qScopeGuard([] { UserFileReplacement::SetAfterReplaceHook({}); });
        original.Restore();
        const struct stat after = statOf(path);
        EXPECT_EQ(bytesOf(path), save) << label;
        EXPECT_EQ(after.st_mtim.tv_sec, saved.st_mtim.tv_sec) << label;
        EXPECT_EQ(after.st_mtim.tv_nsec, saved.st_mtim.tv_nsec) << label;
    }
}

TEST_F(OriginalFileTest, AnOriginalLeftForTheUserIsTheirsAndNobodyElses)
{
    // The check-in wrote the file and could not put the original back: the
    // original left beside it belongs to the file's owner and group with its
    // mode and access list, whoever ran the check-in. A writer who cannot
    // give a file away keeps it to itself.
    using namespace userfileconditions;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test gives a file another owner and writes as another user";
    const auto keptAs = [](const QString& path) {
        return (ownerAndMode(path) + ' ' + attribute(path, "system.posix_acl_access").toHex()).toStdString();
    };
    const struct
    {
        const char* name;
        uid_t writer;
        mode_t folderMode;
        mode_t fileMode;
        bool accessList;
        // The original as it should be left, given the file as it was.
        std::function<std::string(const std::string&)> left;
    } cases[] = {
        {"written as root", 0, 0755, 0640, true, [](const std::string& file) { return file; }},
        {"written by a user who may write another's file", kWriter, 0777, 0666, false,
         [](const std::string&) { return std::string("65534:65534 600 "); }},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    for (const auto& c : cases) {
        const QString folder = m_dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const QString path = folder + "/mine.txt";
        writeBytes(path, "original bytes");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherOwner, kOtherOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        if (c.accessList) {
            const QByteArray list = accessList(kWriter);
            if (::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", list.constData(),
                           size_t(list.size()), 0) != 0)
                std::cout << "no access list: this file system cannot have one\n";
        }
        const std::string file = keptAs(path);
        QString kept;
        {
            std::optional<ActingAs> as;
            if (c.writer != 0) {
                as.emplace(c.writer);
                ASSERT_TRUE(as->IsActive()) << c.name;
            }
            kestOriginalFile original(path);
            ASSERT_TRUE(original.Keep()) << c.name;
            saveInPlace(path, "the vault's values");
            original.NoteWritten();
            EXPECT_EQ(original.KeepBeside(), kestOriginalFile::KeptBeside) << c.name;
            kept = original.KeptPath();
        }
        EXPECT_EQ(kept, folder + "/mine (original).txt") << c.name;
        EXPECT_EQ(bytesOf(kept), QByteArray("original bytes")) << c.name;
        EXPECT_EQ(keptAs(kept), c.left(file)) << c.name;
    }
}

TEST_F(OriginalFileTest, AnOriginalKeptAwayFromTheFileLiesInTheUsersStateFolderForTheOwnerAlone)
{
    // A folder the writer may not write: the original goes to the writer's
    // own state folder, never the temporary folder, readable by nobody the
    // file's folder kept out, and noted so a restart names it.
    using namespace userfileconditions;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test writes as another user";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString folder = m_dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString path = folder + "/a.doc";
    writeBytes(path, "original bytes");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kWriter, kWriter), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const ActingAs as(kWriter);
    ASSERT_TRUE(as.IsActive());
    const QString stateFolder = StateFolderForUser(kWriter);
    // What earlier tests of this program left for that user.
    const QStringList before = TempStateFolder::EntriesOf(stateFolder);
    {
        kestOriginalFile original(path);
        ASSERT_TRUE(original.Keep());
        EXPECT_EQ(QFileInfo(original.KeptPath()).absolutePath(), stateFolder);
        EXPECT_EQ(ownerAndMode(original.KeptPath()), "65534:65534 600");
        EXPECT_EQ(attribute(original.KeptPath(), "system.posix_acl_access"), QByteArray());
        EXPECT_EQ(bytesOf(original.KeptPath()), QByteArray("original bytes"));
        // The copy and its note.
        EXPECT_EQ(TempStateFolder::EntriesOf(stateFolder).size(), before.size() + 2);
        original.Discard();
    }
    EXPECT_EQ(TempStateFolder::EntriesOf(stateFolder), before);
}

TEST_F(OriginalFileTest, AnOriginalTheStateFolderTookOrHadNoRoomForSaysWhatTheStateFolderDid)
{
    // The file's folder refuses the copy beside the file; the state folder
    // takes it, or takes its note but has no room for the copy. A Keep that
    // succeeded there has no error of the folder that refused it; one that
    // failed names the state folder, not only the system's reason.
    using namespace userfileconditions;
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString folder = m_dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/a.doc";
    const QByteArray bytes(16 * 1024, 'o');
    writeBytes(path, bytes);
    std::optional<ActingAs> as;
    if (::geteuid() == 0) {
        // A privileged process writes any folder: the test writes as a user.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kWriter, kWriter), 0);
        as.emplace(kWriter);
        ASSERT_TRUE(as->IsActive());
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    for (const bool full : {false, true}) {
        std::optional<FileSizeLimit> limit;
        if (full)
            limit.emplace(rlim_t(4096));
        kestOriginalFile original(path);
        const bool kept = original.Keep();
        limit.reset();
        if (!full) {
            ASSERT_TRUE(kept);
            EXPECT_NE(QFileInfo(original.KeptPath()).absolutePath(), folder);
            EXPECT_EQ(original.KeepError(), 0) << qt_error_string(original.KeepError()).toStdString();
            EXPECT_EQ(original.KeepErrorString(), QString());
            original.Discard();
            continue;
        }
        EXPECT_FALSE(kept);
        EXPECT_EQ(original.KeepError(), EFBIG);
        EXPECT_TRUE(original.KeepErrorString().contains(
                        QStringLiteral("\"%1\"").arg(KeptCopyRecord::StateFolder())) &&
                    original.KeepErrorString().contains(qt_error_string(EFBIG)))
            << original.KeepErrorString().toStdString();
    }
    as.reset();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(FileBytes(path), bytes);
}
