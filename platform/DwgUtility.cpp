#include "platform/DwgUtility.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Title blocks lie inside sheet frames a level or two deep; anything
// far deeper is a drawing built to make the search run away.
constexpr int kMaxNesting = 32;
// Inserts on a way to the target visited in one search: blocks inserting
// blocks many times over multiply, and the search stops with a failure
// rather than run on.
constexpr qint64 kMaxVisits = 1'000'000;
// Occurrences of one block: a sheet set has a title block per sheet, not
// tens of thousands of them.
constexpr qsizetype kMaxOccurrences = 10'000;

bool dxfInSpace(bool paperSpace, int space)
{
    if (space == 1)
        return !paperSpace;
    if (space == 2)
        return paperSpace;
    return true;
}

// The occurrences of one block wherever the drawing shows it, following
// inserts through the blocks that lead to it.
class OccurrenceSearch
{
public:
    OccurrenceSearch(const DxfDrawing& drawing, const QString& blockName, int space)
        : m_drawing(drawing), m_target(blockName.toCaseFolded()), m_space(space)
    {
        const qsizetype count = drawing.blocks.size();
        // The first definition of a name holds, as the name's inserts show it.
        for (int i = int(count) - 1; i >= 0; --i)
            m_index.insert(drawing.blocks[i].name.toCaseFolded(), i);
        // What each insert inside a block inserts, resolved once; the search
        // itself then compares numbers only.
        m_inserted.resize(count);
        QList<QList<int>> insertedBy(count);
        for (int i = 0; i < int(count); ++i) {
            for (const DxfDrawing::Insert& insert : drawing.blocks[i].inserts) {
                const int inserted = Resolve(insert.block);
                m_inserted[i].append(inserted);
                if (inserted >= 0)
                    insertedBy[inserted].append(i);
            }
        }
        // Only blocks from which an insert of the target can be reached are
        // worth entering; walk back from the target's inserts to find them.
        m_leadsToTarget.fill(false, count);
        m_onPath.fill(false, count);
        QList<int> pending;
        for (int i = 0; i < int(count); ++i)
            if (m_inserted[i].contains(kTarget))
                pending.append(i);
        while (!pending.isEmpty()) {
            const int block = pending.takeLast();
            if (m_leadsToTarget[block])
                continue;
            m_leadsToTarget[block] = true;
            pending += insertedBy[block];
        }
    }

    bool Run(QList<DwgBlockAttributes>& records)
    {
        QStringList location;
        for (const DxfDrawing::Insert& insert : m_drawing.inserts) {
            location = {insert.paperSpace ? QStringLiteral("*Paper_Space") : QStringLiteral("*Model_Space")};
            if (!Visit(insert, Resolve(insert.block), insert.paperSpace, location, 0, records))
                return false;
        }
        for (int i = 0; i < m_drawing.blocks.size(); ++i) {
            const DxfDrawing::Block& layout = m_drawing.blocks[i];
            bool paperSpace = false;
            if (!DxfDrawing::IsLayoutBlock(layout.name, &paperSpace))
                continue;
            location = {layout.name};
            for (qsizetype k = 0; k < layout.inserts.size(); ++k)
                if (!Visit(layout.inserts[k], m_inserted[i][k], paperSpace, location, 0, records))
                    return false;
        }
        return true;
    }

private:
    static constexpr int kTarget = -2;
    static constexpr int kUndefined = -1;

    int Resolve(const QString& name) const
    {
        const QString folded = name.toCaseFolded();
        return folded == m_target ? kTarget : m_index.value(folded, kUndefined);
    }

    bool Visit(const DxfDrawing::Insert& insert, int inserted, bool paperSpace, QStringList& location,
               int depth, QList<DwgBlockAttributes>& records)
    {
        // Only the inserts that reach the target count against the bound:
        // a drawing may place other blocks millions of times over.
        if (!dxfInSpace(paperSpace, m_space) ||
            (inserted != kTarget && (inserted < 0 || !m_leadsToTarget[inserted])))
            return true;
        if (++m_visits > kMaxVisits)
            return false;
        if (inserted == kTarget) {
            if (records.size() >= kMaxOccurrences)
                return false;
            DwgBlockAttributes record;
            for (const auto& [tag, value] : insert.attributes)
                if (!record.attributes.contains(tag))
                    record.attributes.insert(tag, value);
            record.location = location;
            records.append(record);
            return true;
        }
        if (m_onPath[inserted] || depth >= kMaxNesting)
            return true;
        const DxfDrawing::Block& block = m_drawing.blocks[inserted];
        m_onPath[inserted] = true;
        location.append(block.name);
        bool ok = true;
        for (qsizetype k = 0; ok && k < block.inserts.size(); ++k)
            ok = Visit(block.inserts[k], m_inserted[inserted][k], paperSpace, location, depth + 1, records);
        location.removeLast();
        m_onPath[inserted] = false;
        return ok;
    }

    const DxfDrawing& m_drawing;
    const QString m_target;
    const int m_space;
    QHash<QString, int> m_index;
    QList<QList<int>> m_inserted; // per block, per insert: the block it inserts
    QList<bool> m_leadsToTarget;
    QList<bool> m_onPath;
    qint64 m_visits = 0;
};

} // namespace

int getAttributesFromDwg(const QString& path, const QString& blockName, int space, int search,
                         QList<DwgBlockAttributes>& records)
{
    Q_UNUSED(search); // how several occurrences are joined is the reader's business
    if (DxfDrawing::IsBinaryDwg(path))
        return 1;
    DxfDrawing drawing;
    if (!DxfDrawing::Read(path, drawing))
        return 0;
    QList<DwgBlockAttributes> found;
    if (!OccurrenceSearch(drawing, blockName, space).Run(found))
        return 0;
    records += found;
    return 1;
}

int getReferencesFromDwg(const QString& path, QList<DwgReference>& references)
{
    if (DxfDrawing::IsBinaryDwg(path))
        return 1;
    DxfDrawing drawing;
    if (!DxfDrawing::Read(path, drawing))
        return 0;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const auto& block : drawing.blocks) {
        if (!(block.flags & 4) || block.path.isEmpty())
            continue;
        // The drawing's own form may separate with "\"; both separate here.
        QString stored = block.path;
        stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString resolved = QDir::cleanPath(folder.absoluteFilePath(stored));
        // No file name holds a NUL; such a path is not asked of the file system.
        const bool found = !resolved.contains(QChar(0)) && QFileInfo(resolved).isFile();
        references.append({QFileInfo(stored).fileName(), resolved, found});
    }
    return 1;
}

namespace {

// The attribute definitions that stand outside every block first, as one
// block without a name (the drawing is then its own title block, named after
// its file by the caller), then every named block that defines attributes,
// in file order.
int titleBlocksOf(const DxfDrawing& drawing, QList<DwgTitleBlock>& blocks, int* blockFlag)
{
    if (!drawing.ownAttributeTags.isEmpty()) {
        blocks.append({QString(), drawing.ownAttributeTags});
        if (blockFlag)
            *blockFlag = 1;
    }
    for (const DxfDrawing::Block& block : drawing.blocks)
        if (!block.name.isEmpty() && !block.attributeTags.isEmpty())
            blocks.append({block.name, block.attributeTags});
    return 1;
}

} // namespace

int GetAttributesFromTitleBlock(const QString& path, QList<DwgTitleBlock>& blocks, int* blockFlag)
{
    DxfDrawing drawing;
    if (DxfDrawing::IsBinaryDwg(path) || !DxfDrawing::Read(path, drawing))
        return 0;
    return titleBlocksOf(drawing, blocks, blockFlag);
}

int ReadTitleBlocksFromDxf(const QByteArray& bytes, QList<DwgTitleBlock>& blocks, int* blockFlag)
{
    DxfDrawing drawing;
    if (!DxfDrawing::Read(bytes, drawing))
        return 0;
    return titleBlocksOf(drawing, blocks, blockFlag);
}
