// A folder's listing made in a process of its own comes back whole, with
// what the tree asks of each entry, and its records are read as outside
// bytes: a listing cut short, or naming a path instead of a name, is none.

#include "platform/ShellLook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
    }

    const ShellLook::Listing missing = ShellLook::ListFolder(dir.filePath("missing"), ShellLook::ListFolders);
    EXPECT_EQ(missing.answer, ShellLook::Answer::Answered);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.error, ENOENT);
}

// The path whose look never returns: set before the look's fork, read in
// its process.
char g_hungPath[4096];

void hangAtHungPath(const char* native)
{
    if (strcmp(native, g_hungPath) == 0)
        for (;;)
            ::pause();
}

TEST(ShellLook, AListingWhoseLookGoesSilentOnOneEntryListsEveryEntryAndMarksWhereItStopped)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : {"a", "stuck", "z"})
        ASSERT_TRUE(dir.mkpath(QLatin1String(folder)));
    QFile(dir.filePath("plan.tvrprt")).open(QIODevice::WriteOnly);
    const QByteArray hung = QFile::encodeName(dir.filePath("stuck"));
    memcpy(g_hungPath, hung.constData(), size_t(hung.size()) + 1);
    ShellLook::SetChildHook(hangAtHungPath);
    const ShellLook::Listing listing = ShellLook::ListFolder(
        root.path(), ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::LookForSubfolders);
    ShellLook::SetChildHook(nullptr);

    // The folder answered: every name is listed, in the order it came.
    ASSERT_EQ(listing.answer, ShellLook::Answer::Answered);
    ASSERT_TRUE(listing.opened);
    ASSERT_EQ(listing.entries.size(), 4);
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
        EXPECT_EQ(entry.type, entry.name == "plan.tvrprt" ? DT_REG : DT_DIR) << entry.name.constData();
    }
    EXPECT_GE(stuck, 0);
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
    bytes += QByteArray(16, '\0');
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
    return QByteArray(1, 'D') + char(flags) + QByteArray(24, '\0');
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
    // A name that came with no kind is told by its look (0x40: left out).
    const QByteArray bytes = head(true) + name("a", char(DT_UNKNOWN)) + name("b", char(DT_UNKNOWN)) +
                             kNamesEnd + look(0x40) + look() + 'Z';
    ShellLook::Listing listing;
    ASSERT_TRUE(ShellLook::ReadListing(bytes, &listing));
    ASSERT_EQ(listing.entries.size(), 1);
    EXPECT_EQ(listing.entries[0].name, QByteArray("b"));
    EXPECT_TRUE(listing.entries[0].looked);
}

} // namespace shelllook
