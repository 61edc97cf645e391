#include "platform/DwgUtility.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Title blocks lie inside sheet frames a level or two deep; anything
// far deeper is a drawing built to make the search run away.
constexpr int kMaxNesting = 32;
// Inserts visited in one search: blocks inserting blocks many times over
// multiply, and the search stops with a failure rather than run on.
constexpr qint64 kMaxVisits = 1'000'000;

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
        m_leadsToTarget.fill(false, count);
        m_onPath.fill(false, count);
        // The first definition of a name holds, as the name's inserts show it.
        QHash<QString, QList<int>> insertedBy;
        for (int i = int(count) - 1; i >= 0; --i) {
            m_index.insert(drawing.blocks[i].name.toCaseFolded(), i);
            for (const DxfDrawing::Insert& insert : drawing.blocks[i].inserts)
                insertedBy[insert.block.toCaseFolded()].append(i);
        }
        // Only blocks from which an insert of the target can be reached are
        // worth entering; walk back from the target to find them.
        QList<int> pending = insertedBy.value(m_target);
        while (!pending.isEmpty()) {
            const int block = pending.takeLast();
            if (m_leadsToTarget[block] || m_index.value(drawing.blocks[block].name.toCaseFolded()) != block)
                continue;
            m_leadsToTarget[block] = true;
            pending += insertedBy.value(drawing.blocks[block].name.toCaseFolded());
        }
    }

    bool Run(QList<DwgBlockAttributes>& records)
    {
        QStringList location{QStringLiteral("*Model_Space")};
        for (const DxfDrawing::Insert& insert : m_drawing.inserts) {
            location.front() = insert.paperSpace ? QStringLiteral("*Paper_Space") : QStringLiteral("*Model_Space");
            if (!Visit(insert, insert.paperSpace, location, 0, records))
                return false;
        }
        for (const DxfDrawing::Block& layout : m_drawing.blocks) {
            bool paperSpace = false;
            if (!DxfDrawing::IsLayoutBlock(layout.name, &paperSpace))
                continue;
            location = QStringList{layout.name};
            for (const DxfDrawing::Insert& insert : layout.inserts)
                if (!Visit(insert, paperSpace, location, 0, records))
                    return false;
        }
        return true;
    }

private:
    bool Visit(const DxfDrawing::Insert& insert, bool paperSpace, QStringList& location, int depth,
               QList<DwgBlockAttributes>& records)
    {
        if (++m_visits > kMaxVisits)
            return false;
        if (!dxfInSpace(paperSpace, m_space))
            return true;
        const QString name = insert.block.toCaseFolded();
        if (name == m_target) {
            DwgBlockAttributes record;
            for (const auto& [tag, value] : insert.attributes)
                if (!record.attributes.contains(tag))
                    record.attributes.insert(tag, value);
            record.location = location;
            records.append(record);
            return true;
        }
        const int block = m_index.value(name, -1);
        if (block < 0 || !m_leadsToTarget[block] || m_onPath[block] || depth >= kMaxNesting)
            return true;
        m_onPath[block] = true;
        location.append(m_drawing.blocks[block].name);
        bool ok = true;
        for (const DxfDrawing::Insert& inner : m_drawing.blocks[block].inserts)
            if (!(ok = Visit(inner, paperSpace, location, depth + 1, records)))
                break;
        location.removeLast();
        m_onPath[block] = false;
        return ok;
    }

    const DxfDrawing& m_drawing;
    const QString m_target;
    const int m_space;
    QHash<QString, int> m_index;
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
        references.append({QFileInfo(stored).fileName(), resolved, QFileInfo(resolved).isFile()});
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
