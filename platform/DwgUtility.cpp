#include "platform/DwgUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <exception>
#include <sstream>

namespace {

// Follows the raw group codes, which carry everything the calls need.
class DxfDrawingReader : public DL_CreationAdapter
{
public:
    explicit DxfDrawingReader(DxfDrawing& drawing) : m_drawing(drawing) {}

    void processCodeValuePair(unsigned int code, const std::string& raw) override
    {
        // Coordinates and the like are most of a drawing; none of them matters here.
        if (code != 0 && code != 1 && code != 2 && code != 67 && code != 70)
            return;
        const QString value = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        if (code == 0) {
            Finish();
            m_entity = value;
            if (value == QLatin1String("ENDSEC")) {
                m_section.clear();
                m_insertOpen = false;
            } else if (value == QLatin1String("BLOCK")) {
                m_inBlock = true;
            } else if (value == QLatin1String("ENDBLK")) {
                m_inBlock = false;
            }
            return;
        }
        if (m_entity == QLatin1String("SECTION")) {
            if (code == 2)
                m_section = value;
            return;
        }
        switch (code) {
        case 1:
            m_text = value;
            break;
        case 2:
            m_name = value;
            break;
        case 67:
            m_paper = value.trimmed() == QLatin1String("1");
            break;
        case 70:
            m_flags = value.trimmed().toInt();
            break;
        default:
            break;
        }
    }

    void Finish()
    {
        if (m_section == QLatin1String("BLOCKS") && m_entity == QLatin1String("BLOCK")) {
            m_drawing.blocks.append({m_name, m_flags, m_text, {}});
        } else if (m_section == QLatin1String("BLOCKS") && m_inBlock && m_entity == QLatin1String("ATTDEF")) {
            if (!m_drawing.blocks.isEmpty() && !m_name.isEmpty())
                m_drawing.blocks.last().attributeTags.append(m_name);
        } else if (m_section == QLatin1String("ENTITIES") && !m_inBlock) {
            if (m_entity == QLatin1String("INSERT")) {
                m_drawing.inserts.append({m_name, m_paper, {}});
                m_insertOpen = true;
            } else if (m_entity == QLatin1String("ATTRIB")) {
                if (m_insertOpen)
                    m_drawing.inserts.last().attributes.append({m_name, m_text});
            } else if (m_entity == QLatin1String("ATTDEF")) {
                if (!m_name.isEmpty() && !m_drawing.ownAttributeTags.contains(m_name))
                    m_drawing.ownAttributeTags.append(m_name);
                m_insertOpen = false;
            } else if (!m_entity.isEmpty()) {
                m_insertOpen = false;
            }
        }
        m_entity.clear();
        m_text.clear();
        m_name.clear();
        m_paper = false;
        m_flags = 0;
    }

private:
    DxfDrawing& m_drawing;
    QString m_section;
    QString m_entity;
    QString m_text;
    QString m_name;
    bool m_paper = false;
    int m_flags = 0;
    bool m_inBlock = false;
    bool m_insertOpen = false;
};

bool dxfInSpace(const DxfDrawing::Insert& insert, int space)
{
    if (space == 1)
        return !insert.paperSpace;
    if (space == 2)
        return insert.paperSpace;
    return true;
}

} // namespace

bool DxfDrawing::IsBinaryDwg(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArrayView("AC1");
}

bool DxfDrawing::Read(const QString& path, DxfDrawing& drawing)
{
    drawing = DxfDrawing();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    DxfDrawingReader reader(drawing);
    DL_Dxf dxf;
    try {
        if (!dxf.in(QFile::encodeName(path).toStdString(), &reader))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    reader.Finish();
    return true;
}

bool DxfDrawing::Read(const QByteArray& bytes, DxfDrawing& drawing)
{
    drawing = DxfDrawing();
    if (bytes.startsWith("AC1"))
        return false;
    DxfDrawingReader reader(drawing);
    DL_Dxf dxf;
    std::istringstream stream(std::string(bytes.constData(), size_t(bytes.size())));
    try {
        if (!dxf.in(stream, &reader))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    reader.Finish();
    return true;
}

int getAttributesFromDwg(const QString& path, const QString& blockName, int space, int search,
                         QList<DwgBlockAttributes>& records)
{
    Q_UNUSED(search); // how several occurrences are joined is the reader's business
    if (DxfDrawing::IsBinaryDwg(path))
        return 1;
    DxfDrawing drawing;
    if (!DxfDrawing::Read(path, drawing))
        return 0;
    for (const auto& insert : drawing.inserts) {
        if (insert.block.compare(blockName, Qt::CaseInsensitive) != 0 || !dxfInSpace(insert, space))
            continue;
        DwgBlockAttributes record;
        for (const auto& [tag, value] : insert.attributes)
            if (!record.attributes.contains(tag))
                record.attributes.insert(tag, value);
        records.append(record);
    }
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
