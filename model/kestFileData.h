#pragma once
// The general string table: rows of cells, every cell a wide string. Cells
// live either in memory as rows or in a compact read-only block received from
// the server, which turns into rows at the first change. The table also has a
// tab-separated UTF-16 text file form with '#' header lines, in which TAB,
// LF and '#' inside a cell are written "[\t]", "[\n]" and "[\#]".

#include "model/kestFileDataArchive.h"
#include "platform/CObject.h"
#include "platform/CStringArray.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class kestFileData : public CObject
{
    DECLARE_SERIAL(kestFileData)
public:
    using RowArray = std::vector<std::unique_ptr<CStringArray>>;

    enum StoreType : quint8
    {
        storeNone = 0,
        storeArchive = 1,
        storeRows = 2
    };

    kestFileData() = default;
    ~kestFileData() override = default;
    kestFileData(const kestFileData&) = delete;
    kestFileData& operator=(const kestFileData&) = delete;

    // Stores. The block store is created only while no rows exist; asking
    // for the rows converts a block into rows.
    kestFileDataArchive* GetArchiveStore(bool create);
    RowArray* GetRowStore(bool create);
    // The block becomes the table's store; false when it fails its own sizes
    // (the table is then left without a store and without cells).
    bool AttachArchive(const QByteArray& block);
    void Clear();
    void Reset();
    void CopyFrom(const kestFileData& source, bool keepPath);
    // Moves the other table's rows to the end of this one and leaves the
    // other empty (0 rows, 0 columns). A table with no rows and no columns
    // takes the other's column count; otherwise the counts must be equal, or
    // false and nothing changes.
    bool TakeRowsFrom(kestFileData& other);

    int GetRowCount() const { return m_RowCount; }
    int GetColumnCount() const { return m_ColumnCount; }
    bool IsArchiveStore() const { return m_StoreType == storeArchive; }
    bool IsRowStore() const { return m_StoreType == storeRows; }
    bool IsValidRow(int row) const { return row >= 0 && row < m_RowCount; }
    bool IsValidColumn(int column) const { return column >= 0 && column < m_ColumnCount; }

    bool GetCell(int row, int column, QString& text) const;
    bool SetCell(int row, int column, const QString& text);
    bool ClearCell(int row, int column) { return SetCell(row, column, QString()); }
    bool GetCellInt(int row, int column, int& value) const;
    int GetCellInt(int row, int column) const;
    bool SetCellInt(int row, int column, int value) { return SetCell(row, column, QString::number(value)); }
    QString GetCellDecrypted(int row, int column) const;
    bool SetCellEncrypted(int row, int column, const QString& text);

    // Returns the new row count, or 0 when the size does not fit the table.
    int AddRow(int cells);
    int AddRowFromArray(const QStringList& cells);
    bool InsertRow(int position, int cells);
    bool DeleteRow(int row);
    void DeleteAllRows();
    // Returns the new column count, or 0 (nothing changed) for a table
    // without rows or with a row of another length.
    int AddColumn();
    bool DeleteColumn(int column);
    bool AddPair(const QString& first, const QString& second);

    bool GetRow(int row, QStringList& cells) const;
    bool GetColumn(int column, QStringList& cells) const;
    bool GetNextRow(QStringList& cells);
    void ResetCursor() { m_Cursor = 0; }

    int FindInColumn(int column, const QString& text, QList<int>* rows = nullptr,
                     bool caseSensitive = false) const;
    bool BuildIndex(int column);
    int FindIndexedRow(const QString& text) const;
    QString LookupValue(const QString& text) const;

    qint64 EstimateSize() const;
    QString Dump() const;

    QString GetPath() const { return m_Path; }
    void SetPath(const QString& path) { m_Path = path; }
    int GetHeaderNumber() const { return m_HeaderNumber; }
    void SetHeaderNumber(int number) { m_HeaderNumber = number; }
    qint64 GetFileTime() const { return m_FileTime; }
    void SetFileTime(qint64 time) { m_FileTime = time; }
    QStringList GetHeaderLines() const { return m_HeaderLines; }

    // The text file. Saving a table without rows deletes the file. Both
    // write through a temporary file renamed over the target.
    bool SaveText(const QString& path, bool noHeader);
    // The text file's bytes, as SaveText writes them.
    QByteArray TextFileBytes(bool noHeader);
    bool LoadText(const QString& path, bool acceptMissing, bool skipFolderCheck, bool asBlock);
    bool LoadText() { return LoadText(m_Path, true, true, true); }

    void Serialize(CArchive& ar) override;

    // The text format's helpers, shared with the block reader.
    static int LeadingNumber(QStringView text);
    // A 'D' line with a TAB sets rows and columns; any other non-empty line
    // sets the header number.
    static void ParseHeaderLine(QStringView line, int& rows, int& columns, int& headerNumber);
    static QString Escape(QStringView cell);
    static QString Unescape(QStringView cell);

protected:
    // The table's cells in memory, refusing rows shorter than claimed.
    CStringArray* rowAt(int row) const;

    qint32 m_RowCount = 0;
    qint32 m_ColumnCount = 0;
    // The text file's last write when it was read, seconds since 1970-01-01 UTC.
    qint64 m_FileTime = 0;
    qint32 m_Cursor = 0;
    QStringList m_HeaderLines;
    QString m_Path;
    std::unique_ptr<RowArray> m_RowStore;
    std::unique_ptr<kestFileDataArchive> m_ArchiveStore;
    quint8 m_StoreType = storeNone;
    std::unique_ptr<QHash<QString, int>> m_ColumnIndex;
    qint32 m_HeaderNumber = -1;
};

class kestPropertyEntry;

// A table of names and values.
class kestPropertyData : public kestFileData
{
public:
    kestPropertyData() { BuildIndex(0); }
    bool GetNextProperty(QString& name, QString& value);
    // The row at the cursor as the entry's name and value, advancing it.
    bool GetNextEntry(kestPropertyEntry& entry);
    QString GetValue(const QString& name) const { return LookupValue(name); }
    bool AddProperty(const QString& name, const QString& value);
    bool IsValid() const { return m_RowCount == 0 || m_ColumnCount == 2; }
    int GetNames(QStringList& names) const;
};

// A table of three columns per configuration.
class kestConfigData : public kestFileData
{
public:
    kestConfigData() { BuildIndex(0); }
    bool GetNextConfig(QString& first, QString& second, QString& third);
    bool AddConfig(const QString& first, const QString& second, const QString& third);
    QString GetFirstCell() const;
    int GetNames(QStringList& names) const;
};
