#pragma once
// Turns the tokens of a tab-separated text file into a compact block: reads
// the header lines, chooses the smallest kind the file fits and hands every
// unescaped cell to the creator.

#include "model/kestFileDataArchiveCreator.h"
#include "model/kestTokenHandlerInterface.h"

#include <QStringView>

class kestFileDataArchiveReader final : public kestTokenHandlerInterface
{
public:
    explicit kestFileDataArchiveReader(kestFileDataArchiveCreator* creator) : m_pCreator(creator) {}

    int OnHeaderLine(const char16_t* text, qsizetype length) override;
    int OnCell(const char16_t* text, qsizetype length) override;
    int OnEndOfRow() override;
    int OnBegin(qint64 fileSizeBytes) override;
    int OnEnd() override;
    int NeedsSizes() override { return m_nRows == 0; }
    int OnSizes(int rows, int columns) override;
    int OnFileTime(qint64 lastWriteTime) override;

    // OnCell for a tokenizer that already knows whether the cell holds a
    // '[' at all; only then is it searched for escapes.
    Q_ALWAYS_INLINE void AddScannedCell(const char16_t* text, qsizetype length, bool bracket)
    {
        if (m_bFirstCell)
            begin();
        if (m_nCellInRow++ >= m_nColumns)
            return;
        addCell(text, length, bracket);
    }

    // The kind of block for a file of that many bytes and that shape.
    static int ChooseKind(qint64 fileSizeBytes, qint64 rows, qint64 columns);

    int GetHeaderNumber() const { return m_nHeaderNumber; }
    int GetRows() const { return m_nRows; }
    int GetColumns() const { return m_nColumns; }

private:
    void begin();
    void addCell(const char16_t* text, qsizetype length, bool bracket)
    {
        // An escape is four units from its '['.
        if (bracket && length > 3 && QStringView(text, length - 3).contains(u'['))
            addEscapedCell(text, length);
        else
            m_pCreator->AddCell(text, length);
    }
    void addEscapedCell(const char16_t* text, qsizetype length);

    int m_nHeaderNumber = -1;
    int m_nRows = 0;
    int m_nColumns = 0;
    bool m_bFirstCell = true;
    qint64 m_nFileSize = -1;
    kestFileDataArchiveCreator* m_pCreator;
    // Cells of the current line: short lines are padded and surplus cells
    // dropped, so a ragged line never shifts the cells of the lines after it.
    int m_nCellInRow = 0;
};
