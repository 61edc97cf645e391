#include "model/kestFileDataArchiveReader.h"

#include "model/kestFileData.h"
#include "model/kestFileDataArchiveCreator.h"

#include <QStringView>

int kestFileDataArchiveReader::ChooseKind(qint64 fileSizeBytes, qint64 rows, qint64 columns)
{
    const qint64 cells = rows * columns;
    if (fileSizeBytes + 3 * cells <= 0xFFFF)
        return columns <= 15 && rows <= 4095 ? 3 : 4;
    return fileSizeBytes + 4 * cells <= 0x1000000 ? 4 : 5;
}

int kestFileDataArchiveReader::OnHeaderLine(const char16_t* text, qsizetype length)
{
    // Once the block is laid out its shape is fixed; later header lines are kept
    // by the table's own loader only.
    if (m_bFirstCell)
        kestFileData::ParseHeaderLine(QStringView(text, length), m_nRows, m_nColumns, m_nHeaderNumber);
    return 1;
}

int kestFileDataArchiveReader::OnBegin(qint64 fileSizeBytes)
{
    m_nFileSize = fileSizeBytes;
    return 1;
}

int kestFileDataArchiveReader::OnSizes(int rows, int columns)
{
    m_nRows = rows;
    m_nColumns = columns;
    return 1;
}

int kestFileDataArchiveReader::OnFileTime(qint64 lastWriteTime)
{
    m_pCreator->SetFileTime(lastWriteTime);
    return 1;
}

void kestFileDataArchiveReader::begin()
{
    m_bFirstCell = false;
    // Every cell takes at least its separator in the file, so a header that
    // declares more cells than the file can hold is not believed: its index
    // alone could exhaust memory.
    const qint64 cells = qint64(m_nRows) * m_nColumns;
    if (m_nRows < 0 || m_nColumns < 0 || cells > qMax<qint64>(m_nFileSize, 0) / 2 + 1)
        throw kestError(
            724, QStringLiteral("The table's header declares %1 rows of %2 cells, more than the file holds.")
                     .arg(m_nRows)
                     .arg(m_nColumns));
    const int kind = ChooseKind(m_nFileSize, m_nRows, m_nColumns);
    if (!m_pCreator->Begin(kind, m_nRows, m_nColumns, m_nHeaderNumber))
        throw kestError(724, QStringLiteral("A table of %1 rows of %2 cells does not fit a block.")
                                 .arg(m_nRows)
                                 .arg(m_nColumns));
    // The pool holds at most the file's text and a NUL per cell.
    m_pCreator->Reserve(m_pCreator->GetPoolStart() + qMax<qint64>(m_nFileSize, 0) + 2 * cells);
    m_pCreator->SetHasData(true);
}

int kestFileDataArchiveReader::OnCell(const char16_t* text, qsizetype length)
{
    if (m_bFirstCell)
        begin();
    if (m_nCellInRow++ >= m_nColumns)
        return 1;
    addCell(text, length, true);
    return 1;
}

void kestFileDataArchiveReader::addEscapedCell(const char16_t* text, qsizetype length)
{
    m_pCreator->AddCell(kestFileData::Unescape(QStringView(text, length)));
}

int kestFileDataArchiveReader::OnEndOfRow()
{
    while (m_nCellInRow < m_nColumns) {
        m_pCreator->AddCell(nullptr, 0);
        ++m_nCellInRow;
    }
    m_nCellInRow = 0;
    return 1;
}

int kestFileDataArchiveReader::OnEnd()
{
    if (m_bFirstCell) {
        // Header lines alone: an empty table that still carries its number.
        m_nRows = 0;
        m_nColumns = 0;
        begin();
    }
    if (m_nCellInRow > 0)
        OnEndOfRow();
    // Rows the header promised but the file lacks read as empty cells.
    while (m_pCreator->AddCell(nullptr, 0)) {
    }
    m_pCreator->Finish(true);
    return 1;
}
