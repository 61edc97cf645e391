/*
 * Google tests pin down the behaviour of the kest string utilities by comparing each call's result
 * with literal expected text, numbers or bytes. They cover printf-style formatting (including
 * malformed formats), exception messages, text and list helpers, and file name and extension
 * rules. They also cover string-list archive serialization, which round-trips through an in-memory
 * CMemFile and CArchive. Each test is independent; the helpers in the anonymous namespaces only
 * convert QStrings for gtest output or move a list into and out of archive bytes.
 */
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/kestException.h"
#include "protocol/kestStringUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

namespace {

// Converts to std::string so failed EXPECT_EQ checks print readable text.
std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(kestStringUtils, FormatStringFollowsPrintf)
{
    struct Case
    {
        QString got;
        const char* expected;
    };
    // Above the 32-bit range, so any truncation to 32 bits would change the printed digits.
    const qint64 big = 5368709120;
    const Case cases[] = {
        {FormatString("%d|%5d|%-5d|%05d", 42, 42, 42, 42), "42|   42|42   |00042"},
        {FormatString("%i %u", -3, -1), "-3 4294967295"},
        {FormatString("%x %X %#x %o", -1, 255, 255, 8), "ffffffff FF 0xff 10"},
        {FormatString("%I64d %lld %I64u", big, big, quint64(big)), "5368709120 5368709120 5368709120"},
        // A 64-bit argument is never cut to 32 bits, whatever the size mark says.
        {FormatString("%d", big), "5368709120"},
        {FormatString("%hd %hhu", 70000, 300), "4464 44"},
        {FormatString("%s=%S", QString("name"), "value"), "name=value"},
        {FormatString("[%.2s][%6s][%-6s]", QString("abcdef"), QString("ab"), QString("ab")), "[ab][    ab][ab    ]"},
        {FormatString("%c%c%C", QChar('x'), 'y', 0x20AC), "xy\u20ac"},
        {FormatString("%.3f %e %g", 3.14159, 1500.0, 0.5), "3.142 1.500000e+03 0.5"},
        {FormatString("%*d|%-*d|%.*s", 4, 7, 3, 7, 2, QString("xyz")), "   7|7  |xy"},
        {FormatString("100%% done"), "100% done"},
        {FormatString("%s\\%s_%d_%04d", QString("/tmp"), QString("f"), -12, 7), "/tmp\\f_-12_0007"},
        {FormatString("%%s\\%%s_%%d_%%0%dd", 4), "%s\\%s_%d_%04d"},
    };
    // The second-to-last format is produced by the last case: `%%` collapses to `%` and `%d`
    // inserts the 4, giving a format string for a second pass.
    for (const Case& c : cases)
        EXPECT_EQ(s(c.got), c.expected);
}

// A format that did not come from the program can neither read nor write
// anything it was not given.
TEST(kestStringUtils, FormatStringSurvivesHostileFormats)
{
    struct Case
    {
        QString got;
        const char* expected;
    };
    // Missing arguments render as empty text, so four conversions leave four separator spaces
    // before the bar. `%n` writes nothing. Each argument prints by its own type, not by the
    // conversion letter. Extra arguments are ignored, and unknown or unfinished specifiers stay
    // literal.
    const Case cases[] = {
        {FormatString("%s %d %x %c %f|"), "    |"},
        {FormatString("a%nb", 5), "ab"},
        {FormatString("%d and %s", QString("text"), 5), "text and 5"},
        {FormatString("%s", 1, 2, 3), "1"},
        {FormatString("%y %", 1), "%y %"},
        {FormatString("%l"), "%l"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(c.got), c.expected);
    // A huge width is bounded instead of exhausting memory.
    EXPECT_LE(FormatString("%99999999999999d", 1).size(), 1 << 20);
    // The cap is 1 << 20 = 1048576 characters; the precision case allows two characters of slack
    // beyond it.
    EXPECT_LE(FormatString("%.99999999999f", 1.0).size(), (1 << 20) + 2);
}

TEST(kestStringUtils, EscapedTextFormatsToItself)
{
    const QString text = "100% %s %d %n";
    // Every percent sign is doubled, so formatting the result with no arguments yields the
    // original text, `%n` included.
    EXPECT_EQ(EscapePercent(text), "100%% %%s %%d %%n");
    EXPECT_EQ(FormatString(EscapePercent(text)), text);
}

TEST(kestStringUtils, ExceptionTextIsFormatted)
{
    kestException e(8, "file %s, line %d", QString("a.txt"), 12);
    EXPECT_EQ(e.GetCode(), 8);
    EXPECT_EQ(s(e.GetMessage()), "file a.txt, line 12");
    // A code-only exception carries an empty message.
    EXPECT_TRUE(kestException(8).GetMessage().isEmpty());
}

TEST(kestStringUtils, SmallTextHelpers)
{
    // The third argument makes the comparison case-sensitive when true.
    EXPECT_TRUE(StringsEqual("ABC", "abc", false));
    EXPECT_FALSE(StringsEqual("ABC", "abc", true));
    EXPECT_TRUE(StringsEqual("abc", "abc", true));
    EXPECT_FALSE(StringsEqual("abc", "abd", false));

    QString t = " \t a b \n";
    EXPECT_EQ(s(TrimString(t)), "a b");
    // TrimString trims its argument in place as well as returning the result.
    EXPECT_EQ(s(t), "a b");
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(s(IntToString(-2147483647 - 1)), "-2147483648");
    // Two spaces per indent level: 3 levels give six spaces.
    EXPECT_EQ(s(MakeIndent(3)), "      ");
    EXPECT_EQ(s(MakeIndent(0)), "");
    EXPECT_EQ(s(ToLowerCopy("AbC")), "abc");
    EXPECT_EQ(s(CapitalizeFirst("abc")), "Abc");
    EXPECT_EQ(s(CapitalizeFirst("")), "");
    EXPECT_EQ(s(GetKindName(1) + GetKindName(2) + GetKindName(3) + GetKindName(0)), "StandardForwardDeletedUnknown");

    EXPECT_FALSE(FormatErrorMessage(ENOENT).isEmpty());
    // An unrecognised error code gives empty text rather than a placeholder.
    EXPECT_TRUE(FormatErrorMessage(987654).isEmpty());
}

TEST(kestStringUtils, ListHelpers)
{
    QStringList list{"stale"};
    // SplitString clears the output list first, so "stale" is gone, and empty input yields zero
    // items.
    EXPECT_EQ(SplitString("", list, '\\'), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(SplitString("whole", list, '\\'), 1);
    EXPECT_EQ(list, QStringList{"whole"});
    // A trailing separator produces a final empty item.
    EXPECT_EQ(SplitString("a\\b\\", list, '\\'), 3);
    EXPECT_EQ(list, (QStringList{"a", "b", ""}));

    EXPECT_EQ(s(JoinStrings({}, ", ")), "");
    EXPECT_EQ(s(JoinStrings({"one"}, ", ")), "one");
    EXPECT_EQ(s(JoinStrings({"a", "b"}, ", ")), "a, b");

    QStringList empty;
    EXPECT_EQ(RemoveEmptyStrings(empty), 0);
    QStringList mixed{"", "a", ""};
    // The return value is the count left after removal, not the count removed.
    EXPECT_EQ(RemoveEmptyStrings(mixed), 1);
    EXPECT_EQ(mixed, QStringList{"a"});

    EXPECT_TRUE(IsNotInList({}, "a"));
    // The match is case-insensitive and must cover the whole string, so "ab" does not match "Abc".
    EXPECT_FALSE(IsNotInList({"x", "Abc"}, "aBC"));
    EXPECT_TRUE(IsNotInList({"x", "Abc"}, "ab"));
}

TEST(kestStringUtils, DeleteMapObjectsDeletesValuesAndKeepsEntries)
{
    struct Counted
    {
        int* deaths;
        ~Counted() { ++*deaths; }
    };
    int deaths = 0;
    QHash<QString, Counted*> map{{"a", new Counted{&deaths}}, {"b", new Counted{&deaths}}};
    // Each value is deleted and its entry set to null, but the keys stay in the map.
    DeleteMapObjects(&map);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value("a"), nullptr);
    // The template argument must be given because nullptr alone cannot deduce the map type; a null
    // map must be accepted.
    DeleteMapObjects<QHash<QString, Counted*>>(nullptr);
}

namespace {

QByteArray storedList(QStringList list)
{
    CMemFile file;
    {
        // The archive lives in its own block so it is destroyed before the file's buffer is read.
        CArchive ar(&file, CArchive::store);
        SerializeStringArray(list, ar);
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// The list after loading the bytes into it, or the archive error's cause.
int loadList(const QByteArray& bytes, QStringList& list)
{
    // CMemFile takes a mutable pointer, so a private copy is attached instead of the const input.
    QByteArray copy = bytes;
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        SerializeStringArray(list, ar);
    } catch (CArchiveException* e) {
        // The cause is read before Delete, because the exception object cannot be used afterwards.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return 0;
}

} // namespace

TEST(kestStringUtils, StringArrayArchiveForm)
{
    // An empty list is stored as four zero bytes; the two-item list must match the exact sequence
    // that follows.
    EXPECT_EQ(storedList({}).toHex(), "00000000");
    const QByteArray two = storedList({"ab", ""});
    EXPECT_EQ(two.toHex(), "02000000" "fffeff02" "61006200" "fffeff00");

    QStringList list{"kept"};
    EXPECT_EQ(loadList(two, list), 0);
    // Loading appends to the list instead of replacing it, so "kept" stays first.
    EXPECT_EQ(list, (QStringList{"kept", "ab", ""}));

    // The narrow string form is read as well.
    list.clear();
    EXPECT_EQ(loadList(QByteArray::fromHex("01000000" "03" "616263"), list), 0);
    EXPECT_EQ(list, QStringList{"abc"});
}

TEST(kestStringUtils, StringArrayRefusesShortStreams)
{
    const QByteArray cases[] = {
        QByteArray::fromHex("0100"),                         // short count
        QByteArray::fromHex("02000000" "fffeff0161"),         // short string
        QByteArray::fromHex("ffffffff" "00"),                 // a count far above what follows
        QByteArray::fromHex("01000000" "fffeffffffffff0000"), // a huge string length
    };
    for (const QByteArray& bytes : cases) {
        QStringList list;
        // Truncated data and lengths larger than the stream must all end in endOfFile rather than
        // an oversized read or allocation. At most one item may have been appended before the
        // failure.
        EXPECT_EQ(loadList(bytes, list), CArchiveException::endOfFile) << bytes.toHex().toStdString();
        EXPECT_LE(list.size(), 1);
    }
}

TEST(kestStringUtils, NamesAndExtensions)
{
    struct Case
    {
        const char* name;
        const char* base;
        const char* extension;
        const char* fileExtension;
        const char* removed;
    };
    const Case cases[] = {
        {"readme", "readme", "", "", "readme"},
        {".profile", "", "profile", "profile", ""},
        {"name.", "name", "", "", "name"},
        {"a.b.c", "a.b", "c", "c", "a.b"},
        {"dir.v2\\file", "dir", "v2\\file", "v2\\file", "dir"},
    };
    for (const Case& c : cases) {
        // Seeded with "x" so the test proves that empty results overwrite the outputs.
        QString base = "x", extension = "x";
        EXPECT_TRUE(SplitExtension(c.name, base, extension));
        EXPECT_EQ(s(base), c.base) << c.name;
        EXPECT_EQ(s(extension), c.extension) << c.name;
        EXPECT_EQ(s(GetFileExtension(c.name)), c.fileExtension) << c.name;
        // The split uses the last dot in the whole name, even one inside a directory part as in
        // "dir.v2\\file".
        EXPECT_EQ(s(RemoveExtension(c.name)), c.removed) << c.name;
    }

    // Unlike RemoveExtension, a dot before the last separator of either kind is left alone.
    EXPECT_EQ(s(RemovePathExtension("c:\\dir.v2\\file")), "c:\\dir.v2\\file");
    EXPECT_EQ(s(RemovePathExtension("/home/dir.v2/file")), "/home/dir.v2/file");
    EXPECT_EQ(s(RemovePathExtension("/home/dir/file.txt")), "/home/dir/file");

    EXPECT_EQ(s(StripTrailingSlash("a\\")), "a");
    // Only one trailing separator is removed, and a lone "/" is kept.
    EXPECT_EQ(s(StripTrailingSlash("a//")), "a/");
    EXPECT_EQ(s(StripTrailingSlash("/")), "/");
    EXPECT_EQ(s(StripTrailingSlash("a")), "a");

    // The ".kest" ending is matched without regard to case, and nothing may follow it.
    EXPECT_TRUE(IsKestFileName("vault.KEST"));
    EXPECT_TRUE(IsKestFileName(".kest"));
    EXPECT_FALSE(IsKestFileName("kest"));
    EXPECT_FALSE(IsKestFileName("a.kest.txt"));
}

TEST(kestStringUtils, ExtensionDotHidesAndRestores)
{
    struct Case
    {
        const char* name;
        const char* hidden;
    };
    const Case cases[] = {
        {"x_y.z_w", "x_y_z.w"},
        {"a.b", "a_b"},
        {"a_b", "a.b"},
        {"plain", "plain"},
        {"a.b.c", "a.b_c"},
    };
    // Each case must also round-trip: restoring the hidden form returns the original name.
    for (const Case& c : cases) {
        EXPECT_EQ(s(HideExtensionDot(c.name)), c.hidden) << c.name;
        EXPECT_EQ(s(RestoreExtensionDot(c.hidden)), c.name) << c.name;
    }
}

TEST(kestStringUtils, ExtensionSortKey)
{
    const std::string z(21, 'z');
    // The key is the extension, then 21 'z' characters, then the base name, so names sort by
    // extension first.
    EXPECT_EQ(s(MakeExtensionSortKey("b.txt")), "txt" + z + "b");
    // A name without an extension uses "aaaaa" as its extension, so it sorts before "a.doc".
    EXPECT_EQ(s(MakeExtensionSortKey("b")), "aaaaa" + z + "b");
    EXPECT_LT(MakeExtensionSortKey("z"), MakeExtensionSortKey("a.doc"));
    EXPECT_LT(MakeExtensionSortKey("b.doc"), MakeExtensionSortKey("a.txt"));
}

TEST(kestStringUtils, DocumentTypesByExtension)
{
    struct Case
    {
        const char* path;
        int withShort;
        int withoutShort;
    };
    const Case cases[] = {
        {"c:\\x\\a.TVRPRT", 3, 3}, {"a.prt", 3, -1},        {"a.tvrasm", 2, 2},   {"a.asm", 2, -1},
        {"a.drw", 4, -1},          {"a.LFP", 5, -1},        {"a.tvrlfp", 5, 5},   {"a.docx", 7, 7},
        {"a.xls", 8, 8},           {"a.pot", 9, 9},         {"a.dwg", 10, 10},    {"a.exe", 11, 11},
        {"a.jpeg", 12, 12},        {"a.text", 13, 13},      {"a.iges", 14, 14},   {"a.dxf", 15, 15},
        {"a.pdf", 16, 16},         {"a.zip", 17, 17},       {"a.pxprt", 18, 18},  {"a.pxasm", 19, 19},
        {"a.pxdrw", 20, 20},       {"a.pub", 21, 21},       {"a.wma", 22, 22},    {"a.prtdot", 23, 23},
        {"a.asmdot", 24, 24},      {"a.drwdot", 25, 25},    {"readme", -1, -1},   {"a.", -1, -1},
        {"a.unknown", -1, -1},     {"tvrprt", -1, -1},
    };
    for (const Case& c : cases) {
        // The second argument decides whether short extensions such as prt, asm, drw and LFP are
        // recognised. Matching ignores case and accepts a full path, and a name with no dot gives
        // -1 even if it equals an extension.
        EXPECT_EQ(GetFileTypeFromExtension(c.path, true), c.withShort) << c.path;
        EXPECT_EQ(GetFileTypeFromExtension(c.path, false), c.withoutShort) << c.path;
    }

    // Each row gives the input type and its expected translation with true and then with false.
    const int translated[][3] = {{2, 1, 2}, {3, 2, 3}, {4, 0, 0}, {7, 3, 1}, {-1, 3, 1}};
    for (const auto& t : translated) {
        EXPECT_EQ(TranslateDocumentType(t[0], true), t[1]) << t[0];
        EXPECT_EQ(TranslateDocumentType(t[0], false), t[2]) << t[0];
    }
}

TEST(kestStringUtils, FileSystemQueries)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("f.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(IsDirectory(dir.path()));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_TRUE(FileExists(file));
    // FileExists also reports true for directories, while an empty path is false.
    EXPECT_TRUE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(file + "x"));
    EXPECT_FALSE(FileExists(""));
}

TEST(kestStringUtils, SmallTablesAndCodes)
{
    QStringList list{"kept"};
    // Each call appends one folder name after the existing entries.
    GetClientFolderNames(1, 3, list);
    GetClientFolderNames(3, 2, list);
    GetClientFolderNames(4, 3, list);
    GetClientFolderNames(5, 3, list);
    EXPECT_EQ(list, (QStringList{"kept", "client64", "client", "client", "updater"}));

    EXPECT_EQ(MapSystemError(0), 0);
    // Two different codes must map to the same result.
    EXPECT_EQ(MapSystemError(112), 5);
    EXPECT_EQ(MapSystemError(ENOSPC), 5);
    EXPECT_EQ(MapSystemError(5), 1);

    // Zero and negative counts both give the minimum capacity of 13.
    EXPECT_EQ(GrowCapacity(0), 13u);
    EXPECT_EQ(GrowCapacity(-4), 13u);
    EXPECT_EQ(GrowCapacity(100), 130u);
    // Large counts grow instead of wrapping round to a smaller capacity.
    EXPECT_EQ(GrowCapacity(2000000000), 2600000000u);

    // The expected values are those of the machine running the tests.
    EXPECT_FALSE(IsWow64());
    EXPECT_EQ(RefreshTimeZone(), 0);
}
