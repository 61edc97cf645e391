/*
 * Keeps a table of wide-string cells in one of two stores and moves it between memory, a
 * tab-separated UTF-16 text file and the framework archive. Reads go to whichever store exists,
 * and every change first calls GetRowStore(true), which turns a block received whole into one row
 * object per row and drops the block. The counts m_RowCount and m_ColumnCount sit beside the
 * stores and bound every access, so after Clear the caller must reset them itself. A cursor shared
 * by GetNextRow and the fixed-shape subclasses walks rows in order. An optional lowercase index
 * over one column serves lookups by name.
 */
#include "model/kestFileData.h"

#include "model/kestCrypt.h"
#include "model/kestFileDataArchiveCreator.h"
#include "model/kestPropertyInfo.h"
#include "model/kestStdioFile.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"
#include "protocol/kestFileStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

IMPLEMENT_SERIAL(kestFileData, 1)

namespace {

// Prefix of a cell whose remainder is kestCrypt output; SetCellEncrypted adds it and
// GetCellDecrypted strips it.
const QString kObscuredMark = QStringLiteral("<01>");
// A block is read from an archive in pieces of at most this size, so a forged
// size costs only what the stream really holds.
constexpr quint32 kReadPiece = 1 << 20;

} // namespace

// --- the text format ----------------------------------------------------------

int kestFileData::LeadingNumber(QStringView text)
{
    // Skips spaces and tabs, takes one optional sign, then digits up to the first non-digit, so "
    // -42x" gives -42 and text without digits gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(INT_MAX) + 1);
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

void kestFileData::ParseHeaderLine(QStringView line, int& rows, int& columns, int& headerNumber)
{
    // For "D12\t3" the tab is at index 3, so mid(1, 2) gives rows 12 and the rest gives columns 3;
    // a 'D' line without a tab changes neither.
    if (line.startsWith(u'D')) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0) {
            rows = LeadingNumber(line.mid(1, tab - 1));
            columns = LeadingNumber(line.mid(tab + 1));
        }
    } else if (!line.isEmpty()) {
        headerNumber = LeadingNumber(line);
    }
}

QString kestFileData::Escape(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (QChar c : cell) {
        // A cell "a\tb" is written "a[\t]b", so a cell can never split a row, end a line or start
        // a header line.
        if (c == u'\t')
            out += QStringLiteral("[\\t]");
        else if (c == u'#')
            out += QStringLiteral("[\\#]");
        else if (c == u'\n')
            out += QStringLiteral("[\\n]");
        else
            out += c;
    }
    return out;
}

QString kestFileData::Unescape(QStringView cell)
{
    QString out = cell.toString();
    // Cells without '[' cannot hold an escape and skip the three scans.
    if (!out.contains(u'['))
        return out;
    out.replace(QStringLiteral("[\\t]"), QStringLiteral("\t"));
    out.replace(QStringLiteral("[\\n]"), QStringLiteral("\n"));
    out.replace(QStringLiteral("[\\#]"), QStringLiteral("#"));
    return out;
}

// --- stores -------------------------------------------------------------------

kestFileDataArchive* kestFileData::GetArchiveStore(bool create)
{
    // An existing block is returned even without create; while the store type is rows no block is
    // ever made.
    if (m_ArchiveStore || !create)
        return m_ArchiveStore.get();
    if (m_StoreType == storeRows)
        return nullptr;
    m_ArchiveStore = std::make_unique<kestFileDataArchive>();
    m_StoreType = storeArchive;
    return m_ArchiveStore.get();
}

kestFileData::RowArray* kestFileData::GetRowStore(bool create)
{
    if (m_RowStore || !create)
        return m_RowStore.get();
    auto rows = std::make_unique<RowArray>();
    // Converting a block: only the smaller of the table's and the block's row counts is built, and
    // cells beyond the block's columns are filled empty up to m_ColumnCount; with m_RowCount 3 and
    // a block of 5 rows, 3 rows are built.
    if (m_ArchiveStore) {
        // The block's own shape bounds what is built, whatever the counts say.
        const int rowCount = std::min(m_RowCount, std::max(m_ArchiveStore->GetRows(), 0));
        const int columnCount = std::min(m_ColumnCount, std::max(m_ArchiveStore->GetColumns(), 0));
        rows->reserve(size_t(rowCount));
        for (int r = 0; r < rowCount; ++r) {
            auto row = std::make_unique<CStringArray>();
            row->m_strings.reserve(m_ColumnCount);
            for (int c = 0; c < m_ColumnCount; ++c)
                row->Add(c < columnCount ? m_ArchiveStore->GetCellText(r, c) : QString());
            rows->push_back(std::move(row));
        }
        m_RowCount = rowCount;
        // Once the rows hold the cells the block is dropped, so GetCell reads rows from here on.
        m_ArchiveStore.reset();
    } else {
        // Without a block the new row store starts empty, and the counts are zeroed to match it.
        m_RowCount = 0;
        m_ColumnCount = 0;
    }
    m_RowStore = std::move(rows);
    m_StoreType = storeRows;
    return m_RowStore.get();
}

bool kestFileData::AttachArchive(const QByteArray& block)
{
    // Clear runs first, so a block that fails its own parse still leaves the table without its
    // former store; path and header lines are kept.
    Clear();
    auto archive = std::make_unique<kestFileDataArchive>();
    archive->Attach(block, true);
    if (!archive->IsParsed()) {
        m_RowCount = 0;
        m_ColumnCount = 0;
        return false;
    }
    // Counts and header number come from the block itself.
    m_RowCount = archive->GetRows();
    m_ColumnCount = archive->GetColumns();
    m_HeaderNumber = archive->GetHeaderNumber();
    m_ArchiveStore = std::move(archive);
    m_StoreType = storeArchive;
    return true;
}

void kestFileData::Clear()
{
    // Only the stores, the index and the store type go; counts, cursor, path and header lines
    // stay.
    m_RowStore.reset();
    m_ArchiveStore.reset();
    m_ColumnIndex.reset();
    m_StoreType = storeNone;
}

void kestFileData::Reset()
{
    // Beyond Clear this empties counts, cursor, header lines and path; header number and file time
    // are kept.
    Clear();
    m_Cursor = 0;
    m_HeaderLines.clear();
    m_RowCount = 0;
    m_ColumnCount = 0;
    m_Path.clear();
}

void kestFileData::CopyFrom(const kestFileData& source, bool keepPath)
{
    // Copying onto itself would clear the source before reading it.
    if (&source == this)
        return;
    Clear();
    // keepPath true keeps this table's own path.
    if (!keepPath)
        m_Path = source.m_Path;
    m_FileTime = source.m_FileTime;
    m_Cursor = source.m_Cursor;
    m_HeaderLines = source.m_HeaderLines;
    if (source.m_ColumnIndex)
        m_ColumnIndex = std::make_unique<QHash<QString, int>>(*source.m_ColumnIndex);
    if (source.m_ArchiveStore) {
        // A block is copied by attaching the source's data to a fresh block, not by converting it
        // to rows.
        m_ArchiveStore = std::make_unique<kestFileDataArchive>();
        m_ArchiveStore->Attach(source.m_ArchiveStore->GetData(true), true);
        m_StoreType = storeArchive;
    } else if (source.m_RowStore) {
        m_RowStore = std::make_unique<RowArray>();
        m_RowStore->reserve(source.m_RowStore->size());
        // Rows are deep-copied, so the two tables own separate cells.
        for (const auto& row : *source.m_RowStore)
            m_RowStore->push_back(std::make_unique<CStringArray>(row->m_strings));
        m_StoreType = storeRows;
    }
    m_RowCount = source.m_RowCount;
    m_ColumnCount = source.m_ColumnCount;
}

// --- cells and rows -----------------------------------------------------------

CStringArray* kestFileData::rowAt(int row) const
{
    // Bounded by the store's real size rather than m_RowCount, so counts left over after Clear
    // yield null.
    if (!m_RowStore || row < 0 || size_t(row) >= m_RowStore->size())
        return nullptr;
    return (*m_RowStore)[size_t(row)].get();
}

bool kestFileData::GetCell(int row, int column, QString& text) const
{
    text.clear();
    if (!IsValidRow(row) || !IsValidColumn(column))
        return false;
    // A block answers for itself; the row store is consulted only without one.
    if (m_ArchiveStore)
        return m_ArchiveStore->GetCell(row, column, text);
    const CStringArray* cells = rowAt(row);
    // A short row reads as failure with empty text.
    if (!cells || column >= cells->GetSize())
        return false;
    text = cells->GetAt(column);
    return true;
}

bool kestFileData::SetCell(int row, int column, const QString& text)
{
    if (!IsValidRow(row) || !IsValidColumn(column))
        return false;
    // Converts a block before writing; if counts remain from a table cleared without zeroing them,
    // the new empty store zeroes them and rowAt refuses the row.
    GetRowStore(true);
    CStringArray* cells = rowAt(row);
    if (!cells || column >= cells->GetSize())
        return false;
    cells->SetAt(column, text);
    return true;
}

bool kestFileData::GetCellInt(int row, int column, int& value) const
{
    QString text;
    value = 0;
    if (!GetCell(row, column, text))
        return false;
    // True even for text without digits, which reads as 0.
    value = LeadingNumber(text);
    return true;
}

int kestFileData::GetCellInt(int row, int column) const
{
    int value;
    GetCellInt(row, column, value);
    return value;
}

QString kestFileData::GetCellDecrypted(int row, int column) const
{
    QString text;
    GetCell(row, column, text);
    if (!text.startsWith(kObscuredMark))
        return text;
    // A cell holding the mark alone gives an empty string; cells without the mark are returned
    // unchanged.
    if (text.size() == kObscuredMark.size())
        return QString();
    return kestCrypt().Decrypt(text.mid(kObscuredMark.size()), 1);
}

bool kestFileData::SetCellEncrypted(int row, int column, const QString& text)
{
    return SetCell(row, column, kObscuredMark + kestCrypt().Encrypt(text, 1));
}

int kestFileData::AddRow(int cells)
{
    RowArray* rows = GetRowStore(true);
    // A width below 1 means the current width: with 3 columns AddRow(0) adds a 3-cell row and
    // AddRow(2) returns 0; the first row sets the width.
    if (cells < 1) {
        if (m_ColumnCount < 1)
            return 0;
        cells = m_ColumnCount;
    } else if (m_ColumnCount > 0 && m_ColumnCount != cells) {
        return 0;
    }
    auto row = std::make_unique<CStringArray>();
    row->SetSize(cells);
    rows->push_back(std::move(row));
    m_ColumnCount = cells;
    m_RowCount = int(rows->size());
    return m_RowCount;
}

int kestFileData::AddRowFromArray(const QStringList& cells)
{
    const int count = AddRow(int(cells.size()));
    // The new row is the last one, at count - 1, and takes the list's cells.
    if (count > 0)
        rowAt(count - 1)->m_strings = cells;
    return count;
}

bool kestFileData::InsertRow(int position, int cells)
{
    // The store is converted before the position is checked, so even a refused insert turns a
    // block into rows.
    RowArray* rows = GetRowStore(true);
    // A position equal to m_RowCount appends.
    if (position < 0 || position > m_RowCount)
        return false;
    // Once rows exist their width wins over the requested cell count.
    if (m_RowCount > 0)
        cells = m_ColumnCount;
    if (cells < 1)
        return false;
    auto row = std::make_unique<CStringArray>();
    row->SetSize(cells);
    rows->insert(rows->begin() + position, std::move(row));
    m_ColumnCount = cells;
    m_RowCount = int(rows->size());
    return true;
}

bool kestFileData::DeleteRow(int row)
{
    if (!IsValidRow(row))
        return false;
    RowArray* rows = GetRowStore(true);
    if (size_t(row) >= rows->size())
        return false;
    rows->erase(rows->begin() + row);
    m_RowCount = int(rows->size());
    // Emptying the table frees its width, so the next AddRow may set any.
    if (m_RowCount == 0)
        m_ColumnCount = 0;
    return true;
}

bool kestFileData::TakeRowsFrom(kestFileData& other)
{
    if (&other == this)
        return false;
    // A table with neither rows nor columns accepts any width from the other.
    const bool empty = m_RowCount == 0 && m_ColumnCount == 0;
    if (!empty && m_ColumnCount != other.m_ColumnCount)
        return false;
    // The rows move rather than vanish with the other table: what it held
    // is this table's now.
    QStringList cells;
    // GetRow reads the other through whichever store it has and stops at its row count; from 2
    // rows of 3 cells this table gains 2 rows of 3.
    for (int row = 0; other.GetRow(row, cells); ++row)
        AddRowFromArray(cells);
    // Covers another table with columns but no rows, which adds no row to set the width.
    if (empty)
        m_ColumnCount = other.m_ColumnCount;
    other.Clear();
    other.m_RowCount = 0;
    other.m_ColumnCount = 0;
    return true;
}

void kestFileData::DeleteAllRows()
{
    // A table without rows keeps its column count here.
    if (m_RowCount == 0)
        return;
    GetRowStore(true)->clear();
    m_RowCount = 0;
    m_ColumnCount = 0;
}

int kestFileData::AddColumn()
{
    if (m_RowCount < 1)
        return 0;
    RowArray* rows = GetRowStore(true);
    for (size_t i = 0; i < rows->size(); ++i) {
        // Each row must still be m_ColumnCount wide; at the first that is not, the cell already
        // added to each earlier row is removed again, so nothing changes.
        if ((*rows)[i]->GetSize() != m_ColumnCount) {
            for (size_t j = 0; j < i; ++j)
                (*rows)[j]->RemoveAt((*rows)[j]->GetSize() - 1);
            return 0;
        }
        (*rows)[i]->Add(QString());
    }
    return ++m_ColumnCount;
}

bool kestFileData::DeleteColumn(int column)
{
    if (!IsValidColumn(column))
        return false;
    // Rows too short to hold the column are left as they are.
    for (const auto& row : *GetRowStore(true)) {
        if (row->GetSize() > column)
            row->RemoveAt(column);
    }
    --m_ColumnCount;
    return true;
}

bool kestFileData::AddPair(const QString& first, const QString& second)
{
    // Only an empty table or one of two columns takes pairs.
    if (m_RowCount > 0 && m_ColumnCount != 2)
        return false;
    return AddRowFromArray({first, second}) > 0;
}

bool kestFileData::GetRow(int row, QStringList& cells) const
{
    cells.clear();
    if (!IsValidRow(row))
        return false;
    QString text;
    // GetCell clears text on failure, so a short row still yields m_ColumnCount cells, the missing
    // ones empty.
    for (int c = 0; c < m_ColumnCount; ++c) {
        GetCell(row, c, text);
        cells.append(text);
    }
    return true;
}

bool kestFileData::GetColumn(int column, QStringList& cells) const
{
    cells.clear();
    if (!IsValidColumn(column))
        return false;
    QString text;
    for (int r = 0; r < m_RowCount; ++r) {
        GetCell(r, column, text);
        cells.append(text);
    }
    return true;
}

bool kestFileData::GetNextRow(QStringList& cells)
{
    // The cursor advances only after a row was read, so at the end it stays at m_RowCount.
    if (!GetRow(m_Cursor, cells))
        return false;
    ++m_Cursor;
    return true;
}

int kestFileData::FindInColumn(int column, const QString& text, QList<int>* rows, bool caseSensitive) const
{
    if (rows)
        rows->clear();
    if (!IsValidColumn(column))
        return 0;
    int found = 0;
    QString cell;
    for (int r = 0; r < m_RowCount; ++r) {
        GetCell(r, column, cell);
        // A cell matches only as a whole; rows receives the matches in row order.
        if (cell.compare(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
            ++found;
            if (rows)
                rows->append(r);
        }
    }
    return found;
}

bool kestFileData::BuildIndex(int column)
{
    // The index is created even for an invalid column, so it exists, empty, and AddProperty keeps
    // it in step.
    if (!m_ColumnIndex)
        m_ColumnIndex = std::make_unique<QHash<QString, int>>();
    m_ColumnIndex->clear();
    if (!IsValidColumn(column))
        return false;
    QString cell;
    for (int r = 0; r < m_RowCount; ++r) {
        GetCell(r, column, cell);
        const QString key = cell.toLower();
        // Keys are lowercased, so a cell equal to an earlier one but for case stops the build: for
        // "A", "b", "a" the index keeps a at 0 and b at 1 and returns false.
        if (m_ColumnIndex->contains(key))
            return false;
        m_ColumnIndex->insert(key, r);
    }
    return true;
}

int kestFileData::FindIndexedRow(const QString& text) const
{
    // -1 both without an index and for a name not in it.
    return m_ColumnIndex ? m_ColumnIndex->value(text.toLower(), -1) : -1;
}

QString kestFileData::LookupValue(const QString& text) const
{
    QString value;
    const int row = FindIndexedRow(text);
    // The value is column 1 of the indexed row, empty when the name is unknown or the table has no
    // second column.
    if (row >= 0)
        GetCell(row, 1, value);
    return value;
}

qint64 kestFileData::EstimateSize() const
{
    // Counts UTF-16 characters of path, header lines and cells plus a fixed 80, not bytes.
    qint64 size = 80 + m_Path.size();
    for (const QString& line : m_HeaderLines)
        size += line.size();
    QString cell;
    for (int r = 0; r < m_RowCount; ++r) {
        for (int c = 0; c < m_ColumnCount; ++c) {
            GetCell(r, c, cell);
            size += cell.size();
        }
    }
    return size;
}

QString kestFileData::Dump() const
{
    // Lists both stores one after the other, each cell followed by "<TAB>" and each row by a line
    // end.
    QString out = m_Path.isEmpty()
                      ? QStringLiteral("No file associated with kestFileData object.\n")
                      : QStringLiteral("Contents of kestFileData (") + m_Path + QStringLiteral(")\n");
    out += QStringLiteral("Rows: %1 Cols: %2 Store Type: %3\n")
               .arg(m_RowCount)
               .arg(m_ColumnCount)
               .arg(m_StoreType);
    if (!m_RowStore) {
        out += QStringLiteral("GetObArray() is NULL.\n");
    } else {
        for (const auto& row : *m_RowStore) {
            for (const QString& cell : std::as_const(row->m_strings))
                out += cell + QStringLiteral("<TAB>");
            out += u'\n';
        }
    }
    if (!m_ArchiveStore) {
        out += QStringLiteral("GetArchive() is NULL\n");
    } else {
        for (int r = 0; r < m_ArchiveStore->GetRows(); ++r) {
            for (int c = 0; c < m_ArchiveStore->GetColumns(); ++c)
                out += m_ArchiveStore->GetCellText(r, c) + QStringLiteral("<TAB>");
            out += u'\n';
        }
    }
    return out;
}

// --- the text file ------------------------------------------------------------

bool kestFileData::SaveText(const QString& path, bool noHeader)
{
    // An empty path means the table's own path.
    const QString target = path.isEmpty() ? m_Path : path;
    if (m_RowCount == 0) {
        // The file found at the path, once resolved, goes, and no other a
        // link leads to meanwhile.
        UserFileReplacement file(target);
        if (!file.IsReady())
            return file.GetStatus() == UserFileReplacement::Gone || file.SystemError() == ENOENT;
        return file.RemoveFound();
    }
    // The user's file is replaced whole or not at all.
    return SaveWholeFile(target, TextFileBytes(noHeader));
}

QByteArray kestFileData::TextFileBytes(bool noHeader)
{
    QString text;
    // Room for the cells plus one separator or line end per cell, capped at 1 << 28 characters.
    text.reserve(
        qsizetype(std::min<qint64>(EstimateSize() + qint64(m_RowCount) * (m_ColumnCount + 1), 1 << 28)));
    text += QChar(0xFEFF);
    if (!noHeader) {
        // Header lines are rebuilt, replacing any read from a file: the header number, only when
        // not negative, then the D line; header number 5 with 2 rows and 3 columns writes
        // "#5\r\n#D2\t3\r\n".
        m_HeaderLines.clear();
        if (m_HeaderNumber >= 0)
            m_HeaderLines.append(QString::number(m_HeaderNumber));
        m_HeaderLines.append(QStringLiteral("D%1\t%2").arg(m_RowCount).arg(m_ColumnCount));
        for (const QString& line : std::as_const(m_HeaderLines))
            text += u'#' + line + QStringLiteral("\r\n");
    }
    QString cell;
    for (int r = 0; r < m_RowCount; ++r) {
        for (int c = 0; c < m_ColumnCount; ++c) {
            if (c > 0)
                text += u'\t';
            GetCell(r, c, cell);
            text += Escape(cell);
        }
        text += QStringLiteral("\r\n");
    }
    // The UTF-16 units are taken as they lie in memory, two bytes each, in the host's byte order,
    // after the leading byte order mark.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

bool kestFileData::LoadText(const QString& path, bool acceptMissing, bool skipFolderCheck, bool asBlock)
{
    // A missing file is an empty table at that path as long as its folder exists; the folder is
    // what precedes the last backslash, else the last slash, and a bare name with neither fails.
    if (acceptMissing && !QFileInfo::exists(path)) {
        if (!skipFolderCheck) {
            qsizetype cut = path.lastIndexOf(u'\\');
            if (cut < 0)
                cut = path.lastIndexOf(u'/');
            if (cut < 0 || !QFileInfo(path.left(cut)).isDir())
                return false;
        }
        Clear();
        m_FileTime = 0;
        m_Path = path;
        return true;
    }

    if (asBlock) {
        Clear();
        m_Path = path;
        kestFileDataArchiveCreator creator;
        const kestError error = creator.CreateFromFile(path, true);
        // Error code 54 from the creator is taken as an empty table and success.
        if (error.GetErrorCode() == 54) {
            m_RowCount = 0;
            m_ColumnCount = 0;
            return true;
        }
        if (error.GetErrorCode() != 0 || !AttachArchive(creator.GetData(false)))
            return false;
        m_FileTime = creator.GetFileTime();
        return true;
    }

    kestStdioFile file;
    if (file.Open(path) != 0)
        return false;
    // The file time is read from the file's status before any line is read.
    m_FileTime = kestFileStatus::GetFileStatus(path).GetModifiedTime();
    Clear();
    m_Path = path;
    m_HeaderLines.clear();
    auto rows = std::make_unique<RowArray>();
    int columns = 0;
    bool headerRead = false;
    QString line;
    bool bare;
    while (file.ReadLine(line, bare)) {
        // Only a line without any character is skipped: a lone CR is a row of
        // one empty cell, as a one-column table with an empty cell is saved.
        if (bare)
            continue;
        // Lines starting with '#' are header lines wherever they stand, but only those before the
        // first data line are parsed.
        if (line.startsWith(u'#')) {
            m_HeaderLines.append(line.mid(1));
            continue;
        }
        if (!headerRead) {
            headerRead = true;
            // Parsing starts from the current counts, so a file without a D line reserves by the
            // table's former row count; a 100-byte file declaring D1000000 reserves 26 rows. Of
            // several lines that are not D lines, the last sets the header number.
            int declaredRows = m_RowCount;
            int declaredColumns = m_ColumnCount;
            for (const QString& header : std::as_const(m_HeaderLines))
                ParseHeaderLine(header, declaredRows, declaredColumns, m_HeaderNumber);
            // The declared count only sizes the store, and never beyond what
            // the file can hold.
            rows->reserve(size_t(std::clamp<qint64>(declaredRows, 0, file.GetFileSize() / 4 + 1)));
        }
        auto row = std::make_unique<CStringArray>();
        // Each TAB ends a cell, so a line with n TABs gives n + 1 cells, each unescaped.
        for (QStringView cell : QStringView(line).split(u'\t'))
            row->Add(Unescape(cell));
        columns = std::max(columns, int(row->GetSize()));
        rows->push_back(std::move(row));
    }
    // Short rows are padded with empty cells to the widest row: rows of 3 and 1 cells both end
    // with 3.
    for (const auto& row : *rows) {
        if (row->GetSize() < columns)
            row->SetSize(columns);
    }
    m_RowCount = int(rows->size());
    m_ColumnCount = columns;
    m_RowStore = std::move(rows);
    m_StoreType = storeRows;
    return true;
}

// --- the framework archive ----------------------------------------------------

void kestFileData::Serialize(CArchive& ar)
{
    // Always stored as rows: a block is converted first, so saving changes the table's own store.
    if (ar.IsStoring()) {
        if (m_ArchiveStore)
            GetRowStore(true);
        // Type, count, row objects, columns, rows: the order the reading branch expects.
        ar << quint8(storeRows);
        const size_t count = m_RowStore ? m_RowStore->size() : 0;
        ar.WriteCount(quint32(count));
        for (size_t i = 0; i < count; ++i)
            ar.WriteObject((*m_RowStore)[i].get());
        ar << qint32(m_ColumnCount) << qint32(m_RowCount);
        return;
    }

    quint8 type;
    ar >> type;
    // Clear precedes reading, so an exception leaves the table without a store.
    Clear();
    std::unique_ptr<kestFileDataArchive> archive;
    std::unique_ptr<RowArray> rows;
    if (type == storeArchive) {
        quint32 size;
        ar >> size;
        // The declared size is charged to the archive's budget before any memory is taken for it.
        ar.Budget().Charge(size);
        QByteArray block;
        while (quint32(block.size()) < size) {
            const quint32 piece = std::min(size - quint32(block.size()), kReadPiece);
            const qsizetype at = block.size();
            block.resize(at + qsizetype(piece));
            // A short read ends the load instead of keeping a partly filled block.
            if (ar.Read(block.data() + at, piece) != piece)
                AfxThrowArchiveException(CArchiveException::endOfFile);
        }
        archive = std::make_unique<kestFileDataArchive>();
        archive->Attach(block, true);
        if (!archive->IsParsed())
            AfxThrowArchiveException(CArchiveException::genericException);
    } else if (type == storeRows) {
        rows = std::make_unique<RowArray>();
        QSet<const CObject*> seen;
        const quint32 count = ar.ReadCount(sizeof(CStringArray));
        for (quint32 i = 0; i < count; ++i) {
            CObject* object = ar.ReadObject(RUNTIME_CLASS(CStringArray));
            auto* row = dynamic_cast<CStringArray*>(object);
            if (!row)
                AfxThrowArchiveException(CArchiveException::badClass);
            // A row referenced a second time is copied, so each row has one owner.
            if (seen.contains(row)) {
                rows->push_back(std::make_unique<CStringArray>(row->m_strings));
            } else {
                seen.insert(row);
                rows->push_back(std::unique_ptr<CStringArray>(row));
            }
        }
    }
    // Any other type byte leaves both stores empty, but the counts are still read and checked.
    qint32 columns;
    qint32 rowCount;
    ar >> columns >> rowCount;
    // Counts that disagree with the cells that came are not this table's.
    if (columns < 0 || rowCount < 0)
        AfxThrowArchiveException(CArchiveException::genericException);
    // A block must report exactly the counts that follow it.
    if (archive && (rowCount != archive->GetRows() || columns != archive->GetColumns()))
        AfxThrowArchiveException(CArchiveException::genericException);
    if (rows && size_t(rowCount) != rows->size())
        AfxThrowArchiveException(CArchiveException::genericException);
    // The table changes only after every check passed.
    m_ArchiveStore = std::move(archive);
    m_RowStore = std::move(rows);
    m_StoreType = type;
    m_ColumnCount = columns;
    m_RowCount = rowCount;
}

// --- the fixed shapes ---------------------------------------------------------

bool kestPropertyData::GetNextProperty(QString& name, QString& value)
{
    // At the end both outputs are cleared and the cursor stays put.
    if (!IsValidRow(m_Cursor)) {
        name.clear();
        value.clear();
        return false;
    }
    GetCell(m_Cursor, 0, name);
    GetCell(m_Cursor, 1, value);
    ++m_Cursor;
    return true;
}

bool kestPropertyData::GetNextEntry(kestPropertyEntry& entry)
{
    QString name, value;
    if (!GetNextProperty(name, value))
        return false;
    // The name becomes the entry's label.
    entry.SetLabelValue(name, value);
    return true;
}

bool kestPropertyData::AddProperty(const QString& name, const QString& value)
{
    // AddPair refuses a table not two columns wide; a name already indexed keeps its first row, so
    // GetValue still returns the earlier value.
    if (!AddPair(name, value))
        return false;
    // Keep the name index in step, so a value added is a value found.
    if (m_ColumnIndex && !m_ColumnIndex->contains(name.toLower()))
        m_ColumnIndex->insert(name.toLower(), m_RowCount - 1);
    return true;
}

int kestPropertyData::GetNames(QStringList& names) const
{
    // The count returned is m_RowCount even when column 0 is invalid and names stays empty.
    GetColumn(0, names);
    return m_RowCount;
}

bool kestConfigData::GetNextConfig(QString& first, QString& second, QString& third)
{
    QStringList cells;
    // GetRow yields m_ColumnCount cells, so a table narrower than three columns returns false at
    // once without moving the cursor.
    if (!GetRow(m_Cursor, cells) || cells.size() < 3) {
        first.clear();
        second.clear();
        third.clear();
        return false;
    }
    first = cells[0];
    second = cells[1];
    third = cells[2];
    ++m_Cursor;
    return true;
}

bool kestConfigData::AddConfig(const QString& first, const QString& second, const QString& third)
{
    // The first row fixes three columns, and later rows must match.
    return AddRowFromArray({first, second, third}) > 0;
}

QString kestConfigData::GetFirstCell() const
{
    QString text;
    // Empty when the table holds no cell.
    if (m_RowCount > 0 && m_ColumnCount > 0)
        GetCell(0, 0, text);
    return text;
}

int kestConfigData::GetNames(QStringList& names) const
{
    GetColumn(0, names);
    return m_RowCount;
}
