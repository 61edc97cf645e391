/*
 * Covers kestFileData, a table of string cells held either as rows or as a compact block built by
 * kestFileDataArchiveCreator, and the text files it loads and saves. Those files are UTF-16LE with
 * a byte-order mark. Optional '#' lines carry a header number and a 'D' line with row and column
 * counts, and '#', TAB and LF inside cells are written as bracketed escapes. A file in the code
 * page is converted to UTF-16 where it lies, and the creator adds missing header lines;
 * UserFileReplacement hooks let the tests move a link between a file's check and its replacement.
 * ReplyBudget and file-size limits stop large files before they are read, and CArchive forms carry
 * a table as rows or as a block.
 */
#include "model/kestFileData.h"
#include "model/kestFileDataArchiveCreator.h"
#include "model/kestPropertyInfo.h"
#include "model/kestStdioFile.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/ReplyBudget.h"
#include "platform/UserFileReplacement.h"
#include "support/FileSizeLimit.h"
#include "support/WriteHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the QString's UTF-16 units as raw bytes in memory order, two bytes per unit.
QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The bytes of a UTF-16LE text file with its byte-order mark.
QByteArray textFile(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + utf16(text);
}

class TextFile : public ::testing::Test
{
protected:
    // Every path lies inside the fixture's temporary folder.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The full file name is returned so callers can load the file by it.
        return file.fileName();
    }
    // A missing or unreadable file reads as empty bytes.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file loaded as rows and as a block, which must read alike.
    static void loadBothWays(const QString& file, kestFileData& rows, kestFileData& block)
    {
        // The last LoadText argument chooses the block form. An ASSERT here returns only from this
        // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(rows.LoadText(file, false, false, false));
        ASSERT_TRUE(block.LoadText(file, false, false, true));
        ASSERT_TRUE(block.IsArchiveStore());
        EXPECT_EQ(rowsOf(block), rowsOf(rows));
    }
    static QList<QStringList> rowsOf(const kestFileData& table)
    {
        QList<QStringList> rows;
        QStringList row;
        // GetRow returns false past the last row, which ends the walk.
        for (int r = 0; table.GetRow(r, row); ++r)
            rows.append(row);
        return rows;
    }
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

QByteArray stored(kestFileData& table)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        table.Serialize(ar);
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Loads the bytes into the table; false when the archive refused them.
bool loaded(kestFileData& table, QByteArray bytes)
{
    // The bytes are taken by value, so their data can back the CMemFile without touching the
    // caller's array.
    CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
    try {
        // The archive is built inside the try, so an exception raised while it is set up is caught
        // too. Any CException pointer is released before false is returned.
        CArchive ar(&file, CArchive::load);
        table.Serialize(ar);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

} // namespace

TEST_F(TextFile, SavesHeaderAndEscapedCellsAndReadsThemBack)
{
    kestFileData table;
    // The second cell holds '#', TAB and LF, which are all escaped on save, while the CR in the
    // next row is written as it is.
    table.AddRowFromArray({"x", "a#b\tc\nd"});
    table.AddRowFromArray({"", "cr\rstays"});
    table.SetHeaderNumber(7);
    const QString file = path("table.txt");
    ASSERT_TRUE(table.SaveText(file, false));
    // Worked: "a#b\tc\nd" is saved as a[\#]b[\t]c[\n]d. The header lines are "#7" and "#D2\t2",
    // for 2 rows of 2 columns.
    EXPECT_EQ(read(file), textFile("#7\r\n#D2\t2\r\nx\ta[\\#]b[\\t]c[\\n]d\r\n\tcr\rstays\r\n"));

    // Both load forms must recover the header number and the same rows, and only the block load
    // reports IsArchiveStore.
    for (bool asBlock : {false, true}) {
        SCOPED_TRACE(asBlock ? "as block" : "as rows");
        kestFileData back;
        ASSERT_TRUE(back.LoadText(file, false, false, asBlock));
        EXPECT_EQ(back.IsArchiveStore(), asBlock);
        EXPECT_EQ(back.GetHeaderNumber(), 7);
        EXPECT_EQ(rowsOf(back), rowsOf(table));
    }
}

TEST_F(TextFile, HeaderLinesAndRaggedLines)
{
    struct Case
    {
        const char* name;
        QString text;
        int headerNumber;
        QList<QStringList> rows;
    };
    // With no '#' number line the header number is -1. The 'D' counts do not limit the read:
    // "#D3\t4" still gives five rows of two cells, and "#D16777215\t255" is passed over. An empty
    // line ending in CR LF is a row of one empty cell, while a bare LF line gives no row.
    const Case cases[] = {
        {"a header number alone", "#7\r\na\r\n", 7, {{"a"}}},
        {"the D line only sizes the store",
         "#D3\t4\r\na\tb\r\nc\td\r\ne\tf\r\ng\th\r\ni\tj\r\n",
         -1,
         {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}, {"i", "j"}}},
        {"short lines are padded", "a\tb\tc\r\nd\r\n", -1, {{"a", "b", "c"}, {"d", "", ""}}},
        {"the escape's own characters read as a TAB", "[\\t]\r\n", -1, {{"\t"}}},
        {"a lone CR is a row of one empty cell", "a\r\n\r\nb\r\n", -1, {{"a"}, {""}, {"b"}}},
        {"a line without any character is no row", "a\n\nb", -1, {{"a"}, {"b"}}},
        {"a header beyond what the file holds", "#D16777215\t255\r\na\r\n", -1, {{"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("case.txt", textFile(c.text));
        kestFileData table;
        ASSERT_TRUE(table.LoadText(file, false, false, false));
        EXPECT_EQ(table.GetHeaderNumber(), c.headerNumber);
        EXPECT_EQ(table.GetRowCount(), c.rows.size());
        EXPECT_EQ(rowsOf(table), c.rows);
    }
}

TEST_F(TextFile, BlockLoadKeepsRaggedRowsInTheirColumns)
{
    // The first row's three cells fix the width: the one-cell row is padded and the four-cell row
    // loses its last cell.
    const QString file = write("ragged.txt", textFile("a\tb\tc\r\nd\r\ne\tf\tg\th\r\n"));
    kestFileData table;
    ASSERT_TRUE(table.LoadText(file, false, false, true));
    EXPECT_EQ(rowsOf(table), (QList<QStringList>{{"a", "b", "c"}, {"d", "", ""}, {"e", "f", "g"}}));
}

TEST_F(TextFile, BlockLoadReadsEveryCellAsTheRowLoadDoes)
{
    // Cells of every length up to past two eight-unit steps, with escapes and
    // lone brackets at every place, so separators and brackets fall on each
    // side of every step the tokenizer takes.
    QString text = QStringLiteral("#D0\t0\r\n");
    // Worked: lengths 0 to 19, with the insert placed at each position from 0 up to the length,
    // give 20 × 21 / 2 = 210 rows of three cells.
    for (int length = 0; length < 20; ++length) {
        for (int at = 0; at <= length; ++at) {
            QString plain(length, u'x');
            QString escaped = plain;
            escaped.insert(at, QStringLiteral("[\\t]"));
            QString bracket = plain;
            bracket.insert(at, u'[');
            text += plain + u'\t' + escaped + u'\t' + bracket + QStringLiteral("\r\n");
        }
    }
    kestFileData rows;
    kestFileData block;
    ASSERT_NO_FATAL_FAILURE(loadBothWays(write("steps.txt", textFile(text)), rows, block));
    // The first row has length 0 and reads as an empty cell, "[\t]" read as a TAB, and a lone '['
    // kept as it is.
    EXPECT_EQ(rowsOf(block).value(0), QStringList({"", "\t", "["}));
}

TEST_F(TextFile, BlockLoadOfAFileLargerThanOneReadPiece)
{
    // Enough header lines that the first row starts pieces into the file
    // (its sizes are measured there, as no 'D' line gives them), rows that
    // straddle every piece boundary, lines of nothing and of a lone CR, a
    // cell far longer than a piece with an escape in its middle, and a last
    // row without its line end.
    QString text;
    // 40000 "#7" lines of four units each put 320000 bytes of header lines before the first row.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("#7\r\n");
    for (int i = 0; i < 30000; ++i) {
        // Worked for i = 5: the cells are "a5", "b[\t]5", which reads as "b\t5", and "ccccc".
        text += QStringLiteral("a%1\tb[\\t]%2\t%3\r\n").arg(i).arg(i % 97).arg(QString(i % 13, u'c'));
        // Every thousandth row is followed by an empty line. Even thousands get a bare LF, which
        // is no row, and odd ones get CR LF, which is a row of one empty cell.
        if (i % 1000 == 0)
            text += i % 2000 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        // The long cell is 150000 'x', an escaped LF and 150000 'y', then an empty cell and
        // "long", so the row can be found by its third column.
        if (i == 20000)
            text += QString(150000, u'x') + QStringLiteral("[\\n]") + QString(150000, u'y') +
                    QStringLiteral("\t\tlong\r\n");
    }
    text += QStringLiteral("last\tz\tend");
    kestFileData rows;
    kestFileData block;
    ASSERT_NO_FATAL_FAILURE(loadBothWays(write("pieces.txt", textFile(text)), rows, block));
    EXPECT_EQ(block.GetHeaderNumber(), 7);
    EXPECT_EQ(block.GetColumnCount(), 3);
    QList<int> longRows;
    // FindInColumn returns the number of matches and fills the list with their row numbers. Only
    // the long line has "long".
    ASSERT_EQ(rows.FindInColumn(2, QStringLiteral("long"), &longRows), 1);
    QString cell;
    ASSERT_TRUE(block.GetCell(longRows.value(0), 0, cell));
    // 150000 + 1 + 150000 = 300001 units, with the escape read back as a single LF at index
    // 150000.
    EXPECT_EQ(cell.size(), 300001);
    EXPECT_EQ(cell.at(150000), u'\n');
}

TEST_F(TextFile, CopyFromKeepsTheCompactBlockAndOwnsItsCells)
{
    const QString file = write("block.txt", textFile("a\tb\r\nc\td\r\n"));
    kestFileData source;
    ASSERT_TRUE(source.LoadText(file, false, false, true));
    ASSERT_TRUE(source.IsArchiveStore());
    for (bool keepPath : {false, true}) {
        SCOPED_TRACE(keepPath);
        kestFileData copy;
        copy.SetPath("mine");
        // With keepPath false the copy takes the source's path; with true it keeps its own "mine".
        copy.CopyFrom(source, keepPath);
        EXPECT_TRUE(copy.IsArchiveStore());
        EXPECT_EQ(copy.GetPath(), keepPath ? QString("mine") : file);
        EXPECT_EQ(rowsOf(copy), rowsOf(source));
        // A change to the copy is the copy's alone.
        ASSERT_TRUE(copy.SetCell(0, 0, "changed"));
        EXPECT_EQ(rowsOf(source), (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    }
    // 80, then one per character of the cells, the header lines and the path.
    EXPECT_EQ(source.EstimateSize(), 80 + 4 + file.size());
    // The four one-letter cells give the 4 above, and the file had no header lines. With the rows
    // deleted, only 80 plus the path's length remains.
    source.DeleteAllRows();
    EXPECT_EQ(source.GetRowCount(), 0);
    EXPECT_EQ(source.GetColumnCount(), 0);
    EXPECT_EQ(source.EstimateSize(), 80 + file.size());
}

TEST_F(TextFile, BlockCreationResults)
{
    kestFileDataArchiveCreator creator;
    // CreateFromFile returns 52 for a missing file, 54 for an empty one, 724 for a header
    // declaring more cells than the file holds, and 50 for a folder. The folder's message starts
    // with the creator's function name.
    EXPECT_EQ(creator.CreateFromFile(path("missing.txt")).GetErrorCode(), 52);
    EXPECT_EQ(creator.CreateFromFile(write("empty.txt", QByteArray())).GetErrorCode(), 54);
    // A header that declares more cells than the file can hold is refused
    // before anything is allocated for them.
    EXPECT_EQ(creator.CreateFromFile(write("huge.txt", textFile("#D16777215\t255\r\na\r\n"))).GetErrorCode(),
              724);
    const kestError unreadable = creator.CreateFromFile(m_dir.path());
    EXPECT_EQ(unreadable.GetErrorCode(), 50);
    EXPECT_TRUE(unreadable.GetErrorMessage().startsWith("kestFileDataArchiveCreator::CreateFromFile("))
        << qPrintable(unreadable.GetErrorMessage());

    // Only header lines: an empty table that keeps its number.
    ASSERT_EQ(creator.CreateFromFile(write("headers.txt", textFile("#5\r\n#D0\t0\r\n"))).GetErrorCode(), 0);
    kestFileData table;
    ASSERT_TRUE(table.AttachArchive(creator.GetData(false)));
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetHeaderNumber(), 5);

    // An empty file is deleted and leaves an empty table.
    const QString empty = write("empty.txt", QByteArray());
    // Loading an empty file as a block returns true, deletes the file and leaves no rows, although
    // CreateFromFile reports 54 for the same file.
    ASSERT_TRUE(table.LoadText(empty, false, false, true));
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_EQ(table.GetRowCount(), 0);
}

TEST_F(TextFile, AFileWithASecondNameIsRewrittenUnderBoth)
{
    // The user's file is written as it is, every name of it included: a
    // second name sees the new bytes, and the two names stay one file.
    struct Case
    {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // The code-page byte 0xE9 comes out as é in UTF-16. Where the file had no header lines, the
    // creator adds "#255" and a 'D' line with the counts.
    const Case cases[] = {
        {"an ANSI file becomes UTF-16", QByteArray("caf\xE9\tx\r\n"),
         textFile("#255\r\n#D1\t2\r\ncaf\u00e9\tx\r\n")},
        {"a file without sizes gets them", textFile("a\tb\r\nc\td\r\n"),
         textFile("#255\r\n#D2\t2\r\na\tb\r\nc\td\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("user.txt", c.before);
        const QString link = path("link.txt");
        QFile::remove(link);
        // ::link gives the same file a second name, so both names share one inode.
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
        kestFileDataArchiveCreator creator;
        EXPECT_EQ(creator.CreateFromFile(file).GetErrorCode(), 0);
        // Afterwards both names read the new bytes and stat shows one inode, so the existing file
        // was rewritten rather than swapped for a new one.
        EXPECT_EQ(read(file), c.after);
        EXPECT_EQ(read(link), c.after);
        struct stat first = {};
        struct stat second = {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &first), 0);
        ASSERT_EQ(::stat(QFile::encodeName(link).constData(), &second), 0);
        EXPECT_EQ(first.st_ino, second.st_ino);
    }
}

TEST_F(TextFile, ASaveTheDiskCannotHoldFailsAndKeepsTheOldFile)
{
    const QString file = write("old.txt", textFile("#D1\t1\r\nold\r\n"));
    const QByteArray before = read(file);
    kestFileData table;
    // The 1000-unit cell makes 2000 bytes of text, more than the 512-byte limit allows.
    table.AddRowFromArray({QString(1000, QLatin1Char('n'))}); // small enough to wait in a buffer
    {
        // The limit holds only while "full" exists, so the file is reread without it. The failed
        // save must have left the old bytes.
        FileSizeLimit full(512);
        ASSERT_TRUE(full.IsActive());
        EXPECT_FALSE(table.SaveText(file, false));
    }
    EXPECT_EQ(read(file), before);
}

TEST_F(TextFile, SavingNoRowsDeletesTheFile)
{
    kestFileData table;
    const QString file = write("old.txt", textFile("a\r\n"));
    // With no rows, SaveText deletes the file and returns true, and it returns true again when
    // there is no file left to delete.
    EXPECT_TRUE(table.SaveText(file, false));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(table.SaveText(file, false));
}

TEST_F(TextFile, AnEmptyOrRowlessTableRemovesOnlyTheFileFound)
{
    // The folder on the way is a link, pointed at another folder's table
    // just before the removal: neither file goes.
    ASSERT_TRUE(QDir(path("a")).mkpath("."));
    ASSERT_TRUE(QDir(path("b")).mkpath("."));
    const QString link = path("load");
    // pointLink replaces the link, so the same path "load" leads to another folder.
    const auto pointLink = [&link](const QString& target) {
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    };
    // The guard clears the hook even when an assertion ends the test early, so no later code runs
    // with it.
    const auto guard = qScopeGuard([] { UserFileReplacement::SetBeforeReplaceHook({}); });
    const struct
    {
        const char* name;
        QByteArray content;
        std::function<bool(const QString&)> remove;
    } cases[] = {
        {"an empty file loaded", QByteArray(),
         [](const QString& table) { return kestFileData().LoadText(table, false, false, true); }},
        {"no rows saved", textFile("a\r\n"),
         [](const QString& table) { return !kestFileData().SaveText(table, false); }},
    };
    // A refused removal makes SaveText return false, which the lambda negates, while the
    // empty-file load still returns true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mine = write("a/table.txt", c.content);
        const QString other = write("b/table.txt", textFile("other\r\n"));
        pointLink(path("a"));
        // The hook runs just before the removal and swings "load" to folder b, so the path no
        // longer leads to the file that was found.
        UserFileReplacement::SetBeforeReplaceHook([&] { pointLink(path("b")); });
        EXPECT_TRUE(c.remove(path("load/table.txt")));
        UserFileReplacement::SetBeforeReplaceHook({});
        // The refusal is reported through LastErrorString with one of two reasons, and neither
        // folder's file changes.
        EXPECT_TRUE(UserFileReplacement::LastErrorString().contains("no longer the file") ||
                    UserFileReplacement::LastErrorString().contains("pointed elsewhere"))
            << UserFileReplacement::LastErrorString().toStdString();
        EXPECT_EQ(read(other), textFile("other\r\n"));
        EXPECT_EQ(read(mine), c.content);
    }
}

TEST_F(TextFile, ReadsLinesOfTheMappedText)
{
    kestStdioFile file;
    // Open returns 0 on success and -1 while a file is already open.
    ASSERT_EQ(file.Open(write("lines.txt", textFile("first\r\n\r\nsecond"))), 0);
    EXPECT_EQ(file.Open(path("lines.txt")), -1);
    QStringList lines;
    QString line;
    // ReadLine strips CR LF, returns an empty line as a line of its own, and gives the last line
    // without its line end.
    while (file.ReadLine(line))
        lines.append(line);
    EXPECT_EQ(lines, (QStringList{"first", "", "second"}));
    file.Close();

    // A file holding only the byte-order mark yields no line.
    ASSERT_EQ(file.Open(write("mark.txt", QByteArray("\xFF\xFE", 2))), 0);
    EXPECT_FALSE(file.ReadLine(line));
    file.Close();
    // Opening a missing file returns 2.
    EXPECT_EQ(file.Open(path("none.txt")), 2);
}

// A table file is held whole once read, so it may hold no more than a reply
// from the server may; a larger one is refused before any of it is read or
// converted, and stays as it was.
TEST_F(TextFile, ATextLargerThanAReplyMayHoldIsRefusedUnread)
{
    struct BudgetGuard
    {
        // The limit is set on construction and put back to 0 on destruction, so it lasts only for
        // this test even if an assertion ends it early.
        explicit BudgetGuard(qint64 bytes) { ReplyBudget::SetLimit(bytes); }
        ~BudgetGuard() { ReplyBudget::SetLimit(0); }
    } const budget(4096);
    const QByteArray mark("\xFF\xFE", 2);
    // Worked with a 4096-byte budget: a mark plus 4096 bytes opens and a mark plus 4098 does not,
    // so the mark is not counted. 2048 code-page bytes become 4096 bytes of UTF-16 and fit, while
    // 2049 become 4098 and do not.
    const struct
    {
        const char* name;
        QByteArray bytes;
        int opened;
    } cases[] = {
        {"unicode at the limit", mark + QByteArray(4096, 'a'), 0},
        {"unicode past the limit", mark + QByteArray(4098, 'a'), EFBIG},
        // A file in the code page doubles once it is UTF-16.
        {"code page at half the limit", QByteArray(2048, 'a'), 0},
        {"code page past half the limit", QByteArray(2049, 'a'), EFBIG},
    };
    for (const auto& c : cases) {
        const QString file = write("big.txt", c.bytes);
        kestStdioFile stdio;
        EXPECT_EQ(stdio.Open(file), c.opened) << c.name;
        EXPECT_EQ(stdio.IsOpen(), c.opened == 0) << c.name;
        // Only refused files are checked further.
        if (c.opened == 0)
            continue;
        EXPECT_EQ(read(file), c.bytes) << c.name;
        kestFileDataArchiveCreator creator;
        const kestError error = creator.CreateFromFile(file);
        // The creator reports code 50 with EFBIG's value in parentheses, and LoadText fails;
        // neither changes the file.
        EXPECT_EQ(error.GetErrorCode(), 50) << c.name;
        EXPECT_TRUE(error.GetErrorMessage().contains(QStringLiteral("(%1)").arg(EFBIG))) << c.name;
        kestFileData table;
        EXPECT_FALSE(table.LoadText(file, false, false, false)) << c.name;
        EXPECT_EQ(read(file), c.bytes) << c.name;
    }
}

TEST_F(TextFile, AConversionRefusedByTheWriterSaysWhyInItsWords)
{
    // A table in the code page is converted where it lies; another program
    // holding it open for writing keeps it as it is, and the block's
    // creator passes on why, not a bare system error.
    const QByteArray bytes = "a\tb\r\n";
    const QString file = write("held.txt", bytes);
    // WriteHolder keeps the file open for writing while it exists. The creator's message must give
    // that reason in words and not the bare ETXTBSY code, and the file must keep its bytes.
    WriteHolder other(file);
    ASSERT_TRUE(other.IsHolding());
    kestFileDataArchiveCreator creator;
    const kestError error = creator.CreateFromFile(file);
    EXPECT_EQ(error.GetErrorCode(), 50);
    EXPECT_TRUE(error.GetErrorMessage().contains("another program has it open for writing"))
        << qPrintable(error.GetErrorMessage());
    EXPECT_FALSE(error.GetErrorMessage().contains(QStringLiteral("(%1)").arg(ETXTBSY)))
        << qPrintable(error.GetErrorMessage());
    EXPECT_EQ(read(file), bytes);
}

TEST_F(TextFile, ASparseFileOfManyGigabytesIsRefusedBeforeItIsRead)
{
    // Worked: 64 << 30 is 68719476736 bytes, 64 GiB. Truncating up to it makes a file that long
    // without writing its data.
    constexpr qint64 kSize = qint64(64) << 30;
    // A UTF-16 start and a code-page start must both be refused with EFBIG, with the file's size
    // and first bytes left as they were.
    for (const QByteArray& start : {QByteArray("\xFF\xFE", 2), QByteArray("a\tb\r\n")}) {
        const QString file = write("sparse.txt", start);
        if (::truncate(QFile::encodeName(file).constData(), off_t(kSize)) != 0) {
            GTEST_SKIP() << "the file system holds no sparse file of 64 GiB";
        }
        kestStdioFile stdio;
        EXPECT_EQ(stdio.Open(file), EFBIG);
        EXPECT_EQ(QFileInfo(file).size(), kSize);
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.read(start.size()), start);
        again.close();
        QFile::remove(file);
    }
}

TEST_F(TextFile, AFileReachedThroughALinkIsConvertedWhereItLies)
{
    ASSERT_TRUE(QDir(path("real")).mkpath("."));
    ASSERT_TRUE(QDir(path("load")).mkpath("."));
    const QString target = write("real/table.txt", "first\r\nsecond\r\n");
    const QString link = path("load/table.txt");
    // The link is relative, "../real/table.txt", and is resolved from the load folder.
    ASSERT_EQ(::symlink("../real/table.txt", QFile::encodeName(link).constData()), 0);
    kestStdioFile stdio;
    ASSERT_EQ(stdio.Open(link), 0);
    QString line;
    ASSERT_TRUE(stdio.ReadLine(line));
    EXPECT_EQ(line, "first");
    stdio.Close();
    // After the read the link is still a link to the same target, and the target now holds the
    // UTF-16 text. The load folder holds nothing but the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(read(target), textFile("first\r\nsecond\r\n"));
    EXPECT_EQ(QDir(path("load")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"table.txt"}));
}

// The header lines a file lacked are written over the file that was read,
// and only while its path still leads there: a link pointed at another file
// after the read leaves that file as it was, and the write is refused with
// the writer's reason. The table read is the one handed back either way.
TEST_F(TextFile, AHeaderAddedAfterTheReadLandsOnlyOnTheFileRead)
{
    ASSERT_TRUE(QDir(path("a")).mkpath("."));
    ASSERT_TRUE(QDir(path("b")).mkpath("."));
    ASSERT_TRUE(QDir(path("load")).mkpath("."));
    const QString link = path("load/table.txt");
    const auto pointLink = [&link](const QString& target) {
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    };
    const auto guard = qScopeGuard([] {
        UserFileReplacement::SetBeforeReplaceHook({});
        UserFileReplacement::SetAfterCheckHook({});
    });
    // The text in the code page is put in UTF-16 first (the read's own
    // write, which the link may still follow once checked), then given its
    // header lines; the link moves in one of the two writes.
    const struct
    {
        const char* name;
        bool afterTheConversion;
    } cases[] = {
        {"link moved once the conversion was checked", true},
        {"link moved while the header was written", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("a/table.txt", "x\ty\r\n");
        const QString other = write("b/table.txt", textFile("other\r\n"));
        pointLink(file);
        int commits = 0;
        // The returned hook counts every call in commits and points the link at b's file on the
        // chosen call.
        const auto moveLinkAt = [&](int commit) {
            return [&, commit] {
                if (++commits == commit)
                    pointLink(other);
            };
        };
        // Only one hook is set per case: the first check after the conversion, or the second
        // replacement, which writes the header.
        if (c.afterTheConversion)
            UserFileReplacement::SetAfterCheckHook(moveLinkAt(1));
        else
            UserFileReplacement::SetBeforeReplaceHook(moveLinkAt(2));
        kestFileDataArchiveCreator creator;
        // The creator still succeeds and hands back the table it read, even though the header
        // write is refused.
        EXPECT_EQ(creator.CreateFromFile(link).GetErrorCode(), 0);
        UserFileReplacement::SetBeforeReplaceHook({});
        UserFileReplacement::SetAfterCheckHook({});
        EXPECT_TRUE(UserFileReplacement::LastErrorString().contains("no longer the file that was read"))
            << UserFileReplacement::LastErrorString().toStdString();
        kestFileData table;
        ASSERT_TRUE(table.AttachArchive(creator.GetData(false)));
        EXPECT_EQ(rowsOf(table), (QList<QStringList>{{"x", "y"}}));
        EXPECT_EQ(read(other), textFile("other\r\n"));
        // File a keeps the converted UTF-16 text without header lines, and b's file is unchanged.
        // Each folder holds only table.txt, so the refused write leaves no other file behind.
        EXPECT_EQ(read(file), textFile("x\ty\r\n"));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), other);
        for (const char* folder : {"a", "b"})
            EXPECT_EQ(QDir(path(folder))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList({"table.txt"}))
                << folder;
    }
}

TEST(kestFileData, RowAndColumnOperationsKeepTheShape)
{
    kestFileData table;
    // AddRow returns the new row count, or 0 when it adds nothing: a zero-wide row on an empty
    // table, or a three-wide row on a two-column table.
    EXPECT_EQ(table.AddRow(0), 0);
    EXPECT_EQ(table.AddRow(2), 1);
    EXPECT_EQ(table.AddRow(3), 0);
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_TRUE(table.SetCell(0, 1, "b"));
    EXPECT_FALSE(table.SetCell(0, 2, "x"));
    // InsertRow at 0 puts a row before the existing one without changing the width of 2.
    EXPECT_TRUE(table.InsertRow(0, 9));
    EXPECT_EQ(table.GetColumnCount(), 2);
    EXPECT_EQ(table.AddColumn(), 3);
    EXPECT_TRUE(table.SetCellInt(1, 2, 42));
    EXPECT_EQ(table.GetCellInt(1, 2), 42);
    EXPECT_TRUE(table.DeleteColumn(0));
    QStringList row;
    // After column 0 goes, row 1, the first row added, holds "b" and 42 as text.
    EXPECT_TRUE(table.GetRow(1, row));
    EXPECT_EQ(row, (QStringList{"b", "42"}));
    EXPECT_TRUE(table.DeleteRow(0));
    EXPECT_TRUE(table.DeleteRow(0));
    // Deleting the last row also leaves the table with no columns.
    EXPECT_EQ(table.GetColumnCount(), 0);

    table.AddRowFromArray({"Name", "v1"});
    table.AddRowFromArray({"name", "v2"});
    table.AddRowFromArray({"Other", "v3"});
    // FindInColumn ignores case by default and finds both "Name" and "name"; with the last
    // argument true only the exact "Name" counts.
    EXPECT_EQ(table.FindInColumn(0, "NAME"), 2);
    EXPECT_EQ(table.FindInColumn(0, "Name", nullptr, true), 1);
    // BuildIndex refuses column 0, because "Name" and "name" are one key when case is ignored.
    // Lookups afterwards still find row 0 for "NAME" but nothing for "Other", the row after the
    // duplicate.
    EXPECT_FALSE(table.BuildIndex(0));
    EXPECT_EQ(table.FindIndexedRow("NAME"), 0);
    EXPECT_EQ(table.FindIndexedRow("Other"), -1);
    EXPECT_TRUE(table.DeleteRow(1));
    // With the duplicate gone the index builds, and LookupValue returns the second cell of the row
    // whose key matches, ignoring case.
    EXPECT_TRUE(table.BuildIndex(0));
    EXPECT_EQ(table.LookupValue("OTHER"), "v3");

    kestPropertyData properties;
    EXPECT_TRUE(properties.AddProperty("Author", "Ada"));
    EXPECT_EQ(properties.GetValue("author"), "Ada");
    // A property table refuses a row three cells wide.
    EXPECT_FALSE(properties.AddRow(3));
}

TEST(kestFileData, ObscuredCells)
{
    kestFileData table;
    table.AddRow(3);
    // SetCellEncrypted stores a text that starts with "<01>" and does not show the plain words.
    // GetCellDecrypted gives the original back, é included.
    ASSERT_TRUE(table.SetCellEncrypted(0, 0, "secret \u00e9"));
    QString raw;
    table.GetCell(0, 0, raw);
    EXPECT_TRUE(raw.startsWith("<01>"));
    EXPECT_FALSE(raw.contains("secret"));
    EXPECT_EQ(table.GetCellDecrypted(0, 0), "secret \u00e9");
    // A cell holding only the "<01>" mark decrypts to empty, and a cell without the mark comes
    // back unchanged.
    table.SetCell(0, 1, "<01>");
    EXPECT_EQ(table.GetCellDecrypted(0, 1), "");
    table.SetCell(0, 2, "plain");
    EXPECT_EQ(table.GetCellDecrypted(0, 2), "plain");
}

TEST(kestFileData, ArchiveFormsOfRowsAndBlocks)
{
    kestFileData table;
    table.AddRowFromArray({"x", ""});
    // Type 2, the rows as objects of class CStringArray (schema 0), the counts.
    const QByteArray rows = QByteArray::fromHex("02"
                                                "0100"
                                                "ffff"
                                                "0000"
                                                "0c00") +
                            "CStringArray" +
                            QByteArray::fromHex("0200"
                                                "fffeff01"
                                                "7800"
                                                "fffeff00"
                                                "02000000"
                                                "01000000");
    // A stored row table must give exactly these bytes, starting with type 2.
    EXPECT_EQ(stored(table).toHex(), rows.toHex());

    kestFileData back;
    ASSERT_TRUE(loaded(back, rows));
    EXPECT_TRUE(back.IsRowStore());
    QString text;
    EXPECT_TRUE(back.GetCell(0, 0, text));
    EXPECT_EQ(text, "x");

    // Type 1: a block, read in place until a cell changes.
    kestFileDataArchiveCreator creator;
    ASSERT_EQ(creator.CreateFromTable(&table).GetErrorCode(), 0);
    const QByteArray block = creator.GetData(true);
    // Wraps the block as type 1: a type byte, a four-byte size filled in at offset 1 below, the
    // block, then trailing ints. The last four bytes are the row count, which the "counted" case
    // changes.
    QByteArray typed =
        QByteArray::fromHex("01") + QByteArray(4, '\0') + block + QByteArray::fromHex("0200000001000000");
    qToLittleEndian(quint32(block.size()), typed.data() + 1);
    ASSERT_TRUE(loaded(back, typed));
    EXPECT_TRUE(back.IsArchiveStore());
    EXPECT_TRUE(back.GetCell(0, 0, text));
    EXPECT_EQ(text, "x");
    // Setting a cell on a block turns the table into rows, and storing it then writes type 2.
    EXPECT_TRUE(back.SetCell(0, 1, "y"));
    EXPECT_TRUE(back.IsRowStore());
    QStringList row;
    back.GetRow(0, row);
    EXPECT_EQ(row, (QStringList{"x", "y"}));
    // Stored again, a block table goes out as rows.
    EXPECT_EQ(stored(back).at(0), '\x02');

    struct Bad
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray counted = typed;
    qToLittleEndian(qint32(5), counted.data() + counted.size() - 4);
    // "announced" claims a block of 0x7FFFFFFF bytes but ends right after the size. "counted" sets
    // a row count of 5 against a one-row block.
    QByteArray announced = typed.left(5);
    qToLittleEndian(quint32(0x7FFFFFFF), announced.data() + 1);
    const Bad bad[] = {
        {"block shorter than announced", announced},
        {"row count other than the block's", counted},
        {"row count other than the rows sent", rows.left(rows.size() - 4) + QByteArray::fromHex("02000000")},
        {"a null row", QByteArray::fromHex("02"
                                           "0100"
                                           "0000"
                                           "02000000"
                                           "01000000")},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        kestFileData refused;
        // Each of these loads must end in a CException, which the loaded helper turns into false.
        EXPECT_FALSE(loaded(refused, b.bytes));
    }

    // A row referenced twice is read as two rows of their own.
    const QByteArray twice = QByteArray::fromHex("02"
                                                 "0200"
                                                 "ffff"
                                                 "0000"
                                                 "0c00") +
                             "CStringArray" +
                             QByteArray::fromHex("0100"
                                                 "fffeff01"
                                                 "7800"
                                                 "0200"
                                                 "01000000"
                                                 "02000000");
    // Loading gives each reference its own row, so changing row 1 leaves row 0 as "x".
    kestFileData shared;
    ASSERT_TRUE(loaded(shared, twice));
    EXPECT_TRUE(shared.SetCell(1, 0, "z"));
    EXPECT_TRUE(shared.GetCell(0, 0, text));
    EXPECT_EQ(text, "x");
}

TEST(kestFileData, CursorReadersWalkEachRowOnce)
{
    kestPropertyData properties;
    ASSERT_TRUE(properties.AddProperty("Title", "Pump"));
    ASSERT_TRUE(properties.AddProperty("Weight", "12"));
    QString name, value;
    // GetNextProperty, GetNextEntry and GetNextRow share one cursor, so the entry call continues
    // at Weight.
    ASSERT_TRUE(properties.GetNextProperty(name, value));
    EXPECT_EQ(name + "=" + value, "Title=Pump");
    kestPropertyEntry entry;
    ASSERT_TRUE(properties.GetNextEntry(entry));
    EXPECT_EQ(entry.GetLabel() + "=" + entry.GetValue(), "Weight=12");
    // Past the end, GetNextEntry returns false and leaves the entry alone, while GetNextProperty
    // clears the name and the value.
    EXPECT_FALSE(properties.GetNextEntry(entry));
    EXPECT_EQ(entry.GetLabel(), "Weight") << "an entry past the end is left as it was";
    EXPECT_FALSE(properties.GetNextProperty(name, value));
    EXPECT_TRUE(name.isEmpty() && value.isEmpty());
    // ResetCursor starts the walk again at the first row.
    properties.ResetCursor();
    QStringList row;
    ASSERT_TRUE(properties.GetNextRow(row));
    EXPECT_EQ(row, (QStringList{"Title", "Pump"}));

    kestConfigData configs;
    ASSERT_TRUE(configs.AddConfig("Default", "1", "x"));
    QString a, b, c;
    // The one configuration row of three texts is read once, and the next call finds the cursor at
    // the end.
    ASSERT_TRUE(configs.GetNextConfig(a, b, c));
    EXPECT_EQ(QStringList({a, b, c}), (QStringList{"Default", "1", "x"}));
    EXPECT_FALSE(configs.GetNextConfig(a, b, c));
}

TEST(kestFileData, TakingAnotherTablesRowsMovesThemOrRefuses)
{
    const auto table = [](std::initializer_list<QStringList> rows) {
        auto made = std::make_unique<kestFileData>();
        for (const QStringList& row : rows)
            made->AddRowFromArray(row);
        return made;
    };
    struct Case
    {
        const char* name;
        std::unique_ptr<kestFileData> mine, other;
        bool taken;
        QList<QStringList> rows;
    } cases[] = {
        {"an empty table takes the other's shape", table({}), table({{"a", "b"}}), true, {{"a", "b"}}},
        {"rows of equal width are appended", table({{"a", "b"}}), table({{"c", "d"}, {"e", "f"}}), true,
         {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"other widths are refused", table({{"a", "b"}}), table({{"c"}}), false, {{"a", "b"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TakeRowsFrom moves rows: on success the other table ends with no rows and no columns. On
        // refusal this table keeps its rows and the other is not emptied.
        EXPECT_EQ(c.mine->TakeRowsFrom(*c.other), c.taken);
        QList<QStringList> rows;
        QStringList row;
        for (int r = 0; c.mine->GetRow(r, row); ++r)
            rows.append(row);
        EXPECT_EQ(rows, c.rows);
        // An empty table that takes rows gains the other's width of two.
        EXPECT_EQ(c.mine->GetColumnCount(), c.rows.first().size());
        EXPECT_EQ(c.other->GetRowCount() == 0 && c.other->GetColumnCount() == 0, c.taken);
    }
}
