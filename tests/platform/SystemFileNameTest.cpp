// Names the program cannot hold: bytes the system keeps that are no UTF-8
// text, found in a listing and in a path the program was given in text,
// beside good names (among them one that truly holds the replacement
// character, which is text like any other).

#include "platform/SystemFileName.h"
#include "support/RawFileNames.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every case labelled as text, including the encoded replacement character, is expected to be
// held. Every malformed or foreign byte sequence is expected not to be held.
TEST(SystemFileName, OnlyBytesThatReadBackAsThemselvesAreHeld)
{
    const struct
    {
        const char* what;
        QByteArray raw;
        bool held;
    } cases[] = {
        {"plain letters", "plan.tvrdrw", true},
        {"UTF-8 text", "K\xc3\xb6rper.tvrprt", true},
        {"the replacement character itself", "bad\xef\xbf\xbd.txt", true},
        {"a byte of another code page", "K\xf6rper.tvrprt", false},
        {"a lone 0xFF", "bad\xff.txt", false},
        {"a sequence cut short", "cut\xc3", false},
        {"an overlong slash", "over\xc0\xaf", false},
        {"a surrogate half", "half\xed\xa0\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemFileName::CanHold(c.raw), c.held) << c.what;
}

TEST(SystemFileName, APathThroughANameTheProgramCannotHoldIsNotHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.path();
    // Removes the tree by its byte path on every exit from the test, including an ASSERT's early
    // return.
    const auto cleanup = qScopeGuard([&top] { RemoveRawTree(QFile::encodeName(top)); });
    MakeRawEntry(top, "good.txt", false);
    MakeRawEntry(top, "bad\xff.txt", false);
    // The last argument marks a folder, as isFolder confirms below.
    MakeRawEntry(top, "sub\xfe", true);
    MakeRawEntry(top, "ok\xef\xbf\xbd.txt", false);
    const QString replacement(QChar::ReplacementCharacter);
    // Only the two entries whose bytes are not UTF-8 are expected here. Each is named with the
    // replacement character in place of the lost bytes. The ok entry is absent even though its
    // name shows that same character.
    const QList<SystemFileName::UnheldEntry> unheld = SystemFileName::UnheldEntries(top);
    ASSERT_EQ(unheld.size(), 2);
    EXPECT_EQ(unheld[0].name, "bad" + replacement + ".txt");
    EXPECT_FALSE(unheld[0].isFolder);
    EXPECT_EQ(unheld[1].name, "sub" + replacement);
    EXPECT_TRUE(unheld[1].isFolder);

    const struct
    {
        const char* what;
        QString path;
        bool held;
    } cases[] = {
        {"a good file", top + "/good.txt", true},
        {"a name that truly holds the replacement character", top + "/ok" + replacement + ".txt", true},
        {"a new file in a good folder", top + "/new" + replacement + ".txt", true},
        {"a file whose bytes were lost", top + "/bad" + replacement + ".txt", false},
        {"a folder whose bytes were lost", top + "/sub" + replacement, false},
        {"a new file in that folder", top + "/sub" + replacement + "/new.txt", false},
        {"a folder with a trailing slash", top + "/sub" + replacement + "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemFileName::PathIsHeld(c.path), c.held) << c.what;
}

} // namespace
