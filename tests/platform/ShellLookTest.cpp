// A folder's listing made in a process of its own comes back whole, with
// what the tree asks of each entry, and its records are read as outside
// bytes: a listing cut short, or naming a path instead of a name, is none.

#include "platform/ShellLook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>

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

// The records as the look's process writes them: a head, entries, an end.
QByteArray head(bool opened)
{
    QByteArray bytes(1, 'H');
    bytes += char(opened);
    bytes += QByteArray(16, '\0');
    return bytes;
}

QByteArray entry(const QByteArray& name)
{
    QByteArray bytes(1, 'E');
    const quint16 size = quint16(name.size());
    bytes += QByteArray(reinterpret_cast<const char*>(&size), sizeof size);
    bytes += char(DT_REG);
    bytes += char(1);
    bytes += QByteArray(24, '\0');
    return bytes + name;
}

TEST(ShellLook, RecordsCutShortOrNamingAPathAreNoListing)
{
    const QByteArray whole = head(true) + entry("a.txt") + entry("b") + 'Z';
    ShellLook::Listing listing;
    ASSERT_TRUE(ShellLook::ReadListing(whole, &listing));
    ASSERT_EQ(listing.entries.size(), 2);
    EXPECT_EQ(listing.entries[0].name, QByteArray("a.txt"));
    // Every cut of a whole listing is refused, as is anything after its end.
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(ShellLook::ReadListing(whole.left(size), &listing)) << size;
    EXPECT_FALSE(ShellLook::ReadListing(whole + 'Z', &listing));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"a name with a slash", head(true) + entry("../x") + 'Z'},
        {"a dot name", head(true) + entry("..") + 'Z'},
        {"a name with a NUL", head(true) + entry(QByteArray("a\0b", 3)) + 'Z'},
        {"an empty name", head(true) + entry("") + 'Z'},
        {"entries of a folder not opened", head(false) + entry("a") + 'Z'},
        {"a name longer than it says", head(true) + entry("abc").chopped(1) + 'Z'},
        {"a good entry before a bad one", head(true) + entry("a") + entry("b/c") + 'Z'},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ShellLook::ReadListing(c.bytes, &listing)) << c.what;
        EXPECT_TRUE(listing.entries.isEmpty()) << c.what;
    }
}

} // namespace shelllook
