// A folder's listing made in a process of its own comes back whole, with
// what the tree asks of each entry, and its records are read as outside
// bytes: a listing cut short, or naming a path instead of a name, is none.

#include "platform/DetachedLook.h"
#include "platform/ShellLook.h"
#include "support/EventLoopGap.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace shelllook {

TEST(ShellLook, AListingTellsEachEntrysKindAndWhatAFolderHolds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : {"empty", "hidden-only/.cache", "with-sub/inner", "files-only", ".secret"})
        ASSERT_TRUE(dir.mkpath(QLatin1String(folder)));
    QFile(dir.filePath("files-only/a.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("plan.tvrprt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.filePath("with-sub"), dir.filePath("to-sub")));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("broken")));
    // Times the tree shows without a look of its own: a link's are its target's.
    for (const auto& [name, seconds] : {std::pair{"plan.tvrprt", 1000000000}, std::pair{"with-sub", 1200000000}}) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times, 0), 0);
    }

    const ShellLook::Listing listing = ShellLook::ListFolder(
        root.path(), ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::LookForSubfolders);
    ASSERT_EQ(listing.answer, ShellLook::Answer::Answered);
    ASSERT_TRUE(listing.opened);
    struct Expected
    {
        const char* name;
        bool reached;
        bool contents;
        bool hasSubfolder;
        bool shown;
        bool hidden;
    };
    // The hidden folder is not listed without ListHidden.
    const Expected cases[] = {
        {"empty", true, true, false, false, false},        {"hidden-only", true, true, false, false, true},
        {"with-sub", true, true, true, true, false},       {"files-only", true, true, false, true, false},
        {"plan.tvrprt", true, false, false, false, false}, {"to-sub", true, true, true, true, false},
        {"broken", false, false, false, false, false},
    };
    ASSERT_EQ(listing.entries.size(), qsizetype(std::size(cases)));
    for (const Expected& c : cases) {
        const auto found = std::find_if(listing.entries.begin(), listing.entries.end(),
                                        [&c](const ShellLook::Entry& e) { return e.name == c.name; });
        ASSERT_NE(found, listing.entries.end()) << c.name;
        EXPECT_TRUE(found->looked) << c.name;
        EXPECT_EQ(found->reached, c.reached) << c.name;
        EXPECT_EQ(found->contentsLooked, c.contents) << c.name;
        EXPECT_EQ(found->hasSubfolder, c.hasSubfolder) << c.name;
        EXPECT_EQ(found->holdsShown, c.shown) << c.name;
        EXPECT_EQ(found->holdsHidden, c.hidden) << c.name;
        if (strcmp(c.name, "plan.tvrprt") == 0) {
            EXPECT_EQ(found->modified, 1000000000);
        }
        if (strcmp(c.name, "with-sub") == 0 || strcmp(c.name, "to-sub") == 0) {
            EXPECT_EQ(found->modified, 1200000000) << c.name;
        }
    }

    const ShellLook::Listing missing = ShellLook::ListFolder(dir.filePath("missing"), ShellLook::ListFolders);
    EXPECT_EQ(missing.answer, ShellLook::Answer::Answered);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(ShellLook, AListingWhoseLookGoesSilentOnOneEntryListsEveryEntryAndMarksWhereItStopped)
{
    // A small folder is looked at entry by entry, a large one several
    // entries at once: the records stop at the stuck one all the same.
    for (const int files : {1, 1000}) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        for (const char* folder : {"a", "stuck", "z"})
            ASSERT_TRUE(dir.mkpath(QLatin1String(folder)));
        for (int i = 0; i < files; ++i)
            QFile(dir.filePath(QStringLiteral("plan %1.tvrprt").arg(i))).open(QIODevice::WriteOnly);
        ShellLook::HangAt(QFile::encodeName(dir.filePath("stuck")));
        const ShellLook::Listing listing = ShellLook::ListFolder(
            root.path(), ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::LookForSubfolders);
        ShellLook::HangAt(QByteArray());

        // The folder answered: every name is listed, in the order it came.
        ASSERT_EQ(listing.answer, ShellLook::Answer::Answered) << files;
        ASSERT_TRUE(listing.opened);
        ASSERT_EQ(listing.entries.size(), 3 + files);
        qsizetype stuck = -1;
        for (qsizetype i = 0; i < listing.entries.size(); ++i) {
            const ShellLook::Entry& entry = listing.entries[i];
            if (entry.name == "stuck")
                stuck = i;
            // Looked at before it, the stuck one marked, the rest known by kind.
            const ShellLook::EntryAnswer expected = stuck < 0    ? ShellLook::EntryAnswer::Answered
                                                    : stuck == i ? ShellLook::EntryAnswer::NotAnswering
                                                                 : ShellLook::EntryAnswer::NotAsked;
            EXPECT_EQ(entry.answer, expected) << entry.name.constData();
            EXPECT_EQ(entry.looked, expected == ShellLook::EntryAnswer::Answered) << entry.name.constData();
            EXPECT_EQ(entry.type, entry.name.endsWith(".tvrprt") ? DT_REG : DT_DIR) << entry.name.constData();
        }
        EXPECT_GE(stuck, 0);
    }
}

// On a machine too busy to run a look for longer than the silence, the
// volume that answers is not marked: silence counts once the look runs.
TEST(ShellLook, ALookThatBeginsOnlyAfterTheSilenceStillAnswers)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile(QDir(root.path()).filePath("plan.tvrprt")).open(QIODevice::WriteOnly);
    ShellLook::DelayStarts(ShellLook::kSilenceMs + 1000);
    const QList<ShellLook::RootLook> roots = ShellLook::LookAtRoots({root.path()}, {true});
    const ShellLook::Listing listing = ShellLook::ListFolder(root.path(), ShellLook::ListNonFolders);
    ShellLook::DelayStarts(0);

    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0].state, ShellLook::RootState::Folder);
    EXPECT_TRUE(roots[0].holdsShown);
    EXPECT_EQ(listing.answer, ShellLook::Answer::Answered);
    ASSERT_EQ(listing.entries.size(), 1);
    EXPECT_EQ(listing.entries[0].answer, ShellLook::EntryAnswer::Answered);
}

// Where a link of the kernel's own leads, as it says it.
QString linkTarget(const QString& link)
{
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    return size > 0 ? QFile::decodeName(QByteArray(target, size)) : QString();
}

// The processes of this one whose program can be read and runs, by pid: a
// child still starting is a copy of this one until its program runs.
QMap<qint64, QString> childPrograms()
{
    QMap<qint64, QString> programs;
    const QString ours = linkTarget(QStringLiteral("/proc/self/exe"));
    const QByteArray parent = " " + QByteArray::number(qint64(::getpid())) + " ";
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks.
        const QByteArray line = stat.readAll();
        const QByteArray fields = line.mid(line.lastIndexOf(')') + 2);
        if (!fields.mid(1).startsWith(parent))
            continue;
        const QString program = linkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (!program.isEmpty() && program != ours)
            programs.insert(pid.toLongLong(), program);
    }
    return programs;
}

// A look is made by the small looking program, not by a copy of this
// one, and holds nothing of the program's: no descriptor but the one it
// writes to, standard streams that lead nowhere, no environment. Given up,
// it is gone, leaving no zombie.
TEST(ShellLook, ALookIsMadeByTheLookingProgramHoldingNothingOfOurs)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ShellLook::HangAt(QFile::encodeName(root.path()));
    qint64 pid = 0;
    QString program;
    QStringList descriptors;
    QByteArray environment;
    ShellLook::Listing listing;
    {
        // Asked while the look waits: once its process is found, the look
        // is given up.
        ShellLook::WaitScope scope([&] {
            const QMap<qint64, QString> children = childPrograms();
            if (!children.isEmpty()) {
                pid = children.firstKey();
                program = children.first();
                const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
                for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot, QDir::Name))
                    descriptors << fd + QLatin1Char('>') + linkTarget(fds + QLatin1Char('/') + fd);
                QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                if (environ.open(QIODevice::ReadOnly))
                    environment = environ.readAll();
            }
            return pid != 0;
        });
        listing = ShellLook::ListFolder(root.path(), ShellLook::ListNonFolders);
    }
    ShellLook::HangAt(QByteArray());

    EXPECT_EQ(listing.answer, ShellLook::Answer::GivenUp);
    EXPECT_TRUE(program.endsWith(QStringLiteral("/kestBrenlowLook"))) << program.toStdString();
    ASSERT_EQ(descriptors.size(), 4) << descriptors.join(' ').toStdString();
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(descriptors[fd], QStringLiteral("%1>/dev/null").arg(fd));
    EXPECT_TRUE(descriptors[3].startsWith(QStringLiteral("3>pipe:")));
    EXPECT_TRUE(environment.isEmpty());
    // Killed and reaped by the program: waited for until it is gone.
    while (QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
        QThread::msleep(10);
}

TEST(ShellLook, AWaitOnceGivenUpGivesUpEachLookMadeAfterAtOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("inner")));
    int asked = 0;
    ShellLook::WaitScope scope([&asked] {
        ++asked;
        return true;
    });
    ShellLook::HangAt(QFile::encodeName(root.path()));
    EXPECT_EQ(ShellLook::ListFolder(root.path(), ShellLook::ListFolders).answer, ShellLook::Answer::GivenUp);
    EXPECT_EQ(asked, 1);
    // Neither a look that would never answer nor one that would at once is
    // waited for, nor asks again: the user's Cancel holds for the rest of
    // the wait.
    EXPECT_EQ(ShellLook::ListFolder(root.path(), ShellLook::ListFolders).answer, ShellLook::Answer::GivenUp);
    ShellLook::HangAt(QByteArray());
    EXPECT_EQ(ShellLook::ListFolder(root.path(), ShellLook::ListFolders).answer, ShellLook::Answer::GivenUp);
    bool givenUp = false;
    ShellLook::LookAtRoots({root.path()}, {false}, &givenUp);
    EXPECT_TRUE(givenUp);
    EXPECT_EQ(asked, 1);
}

TEST(ShellLook, ALookMadeWhenTheWaitsEventsAreDueAsksItAtOnceHoweverSoonItAnswers)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    int asked = 0;
    ShellLook::WaitScope scope([&asked] {
        ++asked;
        return false;
    });
    // As after other looks, each answering sooner than the wait asks.
    ShellLook::EventsRan();
    std::this_thread::sleep_for(std::chrono::milliseconds(DetachedLook::kPollMs + 10));
    EXPECT_EQ(ShellLook::UntilEventsDue().count(), 0);
    EXPECT_EQ(ShellLook::ListFolder(root.path(), ShellLook::ListFolders).answer, ShellLook::Answer::Answered);
    EXPECT_GE(asked, 1);
}

TEST(ShellLook, ALookAtOneEntryTellsWhatItIsOrThatItIsNotThere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("folder/inner"));
    const unsigned options =
        ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::LookForSubfolders;
    const ShellLook::Listing found = ShellLook::LookAtEntry(root.path(), "folder", options);
    ASSERT_EQ(found.answer, ShellLook::Answer::Answered);
    ASSERT_EQ(found.entries.size(), 1);
    EXPECT_TRUE(found.entries[0].looked);
    EXPECT_TRUE(S_ISDIR(found.entries[0].mode));
    EXPECT_TRUE(found.entries[0].hasSubfolder);

    const ShellLook::Listing missing = ShellLook::LookAtEntry(root.path(), "missing", options);
    ASSERT_EQ(missing.entries.size(), 1);
    EXPECT_FALSE(missing.entries[0].looked);
}

// The records as the look's process writes them: a head, the names, the
// mark that all came, a look at each name, an end.
QByteArray head(bool opened)
{
    QByteArray bytes(1, 'H');
    bytes += char(opened);
    bytes += QByteArray(qsizetype(ShellLookRecords::SizeOf<ShellLookRecords::Head>()) - 1, '\0');
    return bytes;
}

QByteArray name(const QByteArray& text, char kind = char(DT_REG))
{
    QByteArray bytes(1, 'N');
    const quint16 size = quint16(text.size());
    bytes += QByteArray(reinterpret_cast<const char*>(&size), sizeof size);
    bytes += kind;
    return bytes + text;
}

QByteArray look(quint8 flags = 1)
{
    return QByteArray(1, 'D') + char(flags) +
           QByteArray(qsizetype(ShellLookRecords::SizeOf<ShellLookRecords::Look>()) - 1, '\0');
}

const QByteArray kNamesEnd("L");

TEST(ShellLook, RecordsCutShortOrNamingAPathAreNoListing)
{
    const QByteArray whole = head(true) + name("a.txt") + name("b") + kNamesEnd + look() + look() + 'Z';
    ShellLook::Listing listing;
    ASSERT_TRUE(ShellLook::ReadListing(whole, &listing));
    ASSERT_EQ(listing.entries.size(), 2);
    EXPECT_EQ(listing.entries[0].name, QByteArray("a.txt"));
    EXPECT_TRUE(listing.entries[1].looked);
    // Every cut of a whole listing is refused, as is anything after its end.
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(ShellLook::ReadListing(whole.left(size), &listing)) << size;
    EXPECT_FALSE(ShellLook::ReadListing(whole + 'Z', &listing));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"a name with a slash", head(true) + name("../x") + kNamesEnd + look() + 'Z'},
        {"a dot name", head(true) + name("..") + kNamesEnd + look() + 'Z'},
        {"a name with a NUL", head(true) + name(QByteArray("a\0b", 3)) + kNamesEnd + look() + 'Z'},
        {"an empty name", head(true) + name("") + kNamesEnd + look() + 'Z'},
        {"entries of a folder not opened", head(false) + name("a") + kNamesEnd + look() + 'Z'},
        {"a name longer than it says", head(true) + name("abc").chopped(1) + kNamesEnd + look() + 'Z'},
        {"a good entry before a bad one",
         head(true) + name("a") + name("b/c") + kNamesEnd + look() + look() + 'Z'},
        {"no mark that every name came", head(true) + name("a") + look() + 'Z'},
        {"more looks than names", head(true) + name("a") + kNamesEnd + look() + look() + 'Z'},
        {"fewer looks than names", head(true) + name("a") + name("b") + kNamesEnd + look() + 'Z'},
        {"a name after the mark", head(true) + kNamesEnd + name("a") + look() + 'Z'},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ShellLook::ReadListing(c.bytes, &listing)) << c.what;
        EXPECT_TRUE(listing.entries.isEmpty()) << c.what;
    }
}

TEST(ShellLook, ASilentLooksRecordsAreTakenOnlyOnceEveryNameCameAndUpToAWholeRecord)
{
    const QByteArray names =
        head(true) + name("a") + name("stuck", char(DT_DIR)) + name("z", char(DT_DIR)) + kNamesEnd;
    ShellLook::Listing listing;
    ASSERT_TRUE(ShellLook::ReadListing(names + look(), &listing, true));
    ASSERT_EQ(listing.entries.size(), 3);
    EXPECT_EQ(listing.entries[0].answer, ShellLook::EntryAnswer::Answered);
    EXPECT_EQ(listing.entries[1].answer, ShellLook::EntryAnswer::NotAnswering);
    EXPECT_EQ(listing.entries[2].answer, ShellLook::EntryAnswer::NotAsked);
    EXPECT_EQ(listing.entries[2].type, DT_DIR);
    // Silent before the first look: the first entry is the one it stopped on.
    ASSERT_TRUE(ShellLook::ReadListing(names, &listing, true));
    EXPECT_EQ(listing.entries[0].answer, ShellLook::EntryAnswer::NotAnswering);
    // Not silent, the same bytes are no listing.
    EXPECT_FALSE(ShellLook::ReadListing(names + look(), &listing));

    const struct
    {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"names cut short", names.chopped(1)},
        {"a look cut short", names + look().chopped(1)},
        {"a look cut after its tag", names + 'D'},
        {"an end before every look", names + look() + 'Z'},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ShellLook::ReadListing(c.bytes, &listing, true)) << c.what;
        EXPECT_TRUE(listing.entries.isEmpty()) << c.what;
    }
}

TEST(ShellLook, AnEntryItsLookFindsOfAKindNotListedIsLeftOut)
{
    // Names that came with no kind are told by their look (0x40: left out);
    // the others keep their order, wherever those left out stand.
    const struct
    {
        const char* leftOut;
        const char* kept;
    } cases[] = {
        {"a", "bcdef"}, {"f", "abcde"}, {"ace", "bdf"}, {"bcf", "ade"}, {"abcdef", ""}, {"", "abcdef"},
    };
    for (const auto& c : cases) {
        QByteArray names = head(true);
        QByteArray looks;
        for (const char letter : QByteArray("abcdef")) {
            names += name(QByteArray(1, letter), char(DT_UNKNOWN));
            looks += std::strchr(c.leftOut, letter) ? look(0x40) : look();
        }
        ShellLook::Listing listing;
        ASSERT_TRUE(ShellLook::ReadListing(names + kNamesEnd + looks + 'Z', &listing)) << c.leftOut;
        QByteArray kept;
        for (const ShellLook::Entry& entry : std::as_const(listing.entries)) {
            kept += entry.name;
            EXPECT_TRUE(entry.looked) << c.leftOut;
        }
        EXPECT_EQ(kept, QByteArray(c.kept)) << c.leftOut;
    }
}

// A look whose program writes as fast as it is read (here a listing over
// the limit) never leaves its pipe empty: the wait is still asked, and the
// window's events run, every kPollMs, and the listing is refused whole once
// it passes the limit and dropped without holding the window. The wait's
// asks run the thread's events, which the window's own measure watches (see
// EventLoopGap): it bounds what the program holds the thread for, and leaves
// out the time the thread stood ready for a core.
TEST(ShellLook, ALookThatWritesAsFastAsItIsReadStillAsksItsWaitInTime)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    int asked = 0;
    ShellLook::BreakListingOf(QFile::encodeName(root.path()), ShellLook::Breakage::Oversized);
    ShellLook::Listing listing;
    testing::AssertionResult held = testing::AssertionSuccess();
    {
        EventLoopGap gap;
        ShellLook::WaitScope scope([&asked] {
            ++asked;
            QCoreApplication::processEvents();
            return false;
        });
        ShellLook::EventsRan();
        listing = ShellLook::ListFolder(root.path(), ShellLook::ListNonFolders);
        held = gap.HeldUnder(kWindowHeldMs);
    }
    ShellLook::BreakListingOf(QByteArray(), ShellLook::Breakage::Oversized);
    EXPECT_EQ(listing.answer, ShellLook::Answer::TooLarge);
    EXPECT_TRUE(listing.entries.isEmpty());
    EXPECT_TRUE(held) << asked << " asks";
}

} // namespace shelllook
