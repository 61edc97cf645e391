#include "platform/GetAttributesFromTitleBlock.h"

#include <QFile>

namespace {

// One group of a text DXF file: a code line, then a value line.
class DxfGroups
{
public:
    explicit DxfGroups(const QByteArray& text) : m_text(text) {}

    // False at the end, or when a code line holds no number.
    bool next(int& code, QByteArray& value)
    {
        QByteArray codeLine;
        if (!line(codeLine) || !line(value))
            return false;
        bool ok = false;
        code = codeLine.trimmed().toInt(&ok);
        value = value.trimmed();
        m_bad = !ok;
        return ok;
    }
    bool bad() const { return m_bad; }

private:
    bool line(QByteArray& out)
    {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_pos);
        if (end < 0)
            end = m_text.size();
        out = m_text.mid(m_pos, end - m_pos);
        if (out.endsWith('\r'))
            out.chop(1);
        m_pos = end + 1;
        return true;
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
    bool m_bad = false;
};

} // namespace

int ReadTitleBlocksFromDxf(const QByteArray& drawing, QList<kestTitleBlockAttributes>& blocks, int* blockFlag)
{
    // Binary drawings (a DWG's version mark, or binary DXF) are not read here.
    if (drawing.startsWith("AC10") || drawing.startsWith("AutoCAD Binary DXF"))
        return 0;
    DxfGroups groups(drawing);
    QByteArray section, entity, value;
    int code = 0;
    bool sawSection = false;
    bool inBlock = false;
    kestTitleBlockAttributes block;
    kestTitleBlockAttributes loose;
    while (groups.next(code, value)) {
        if (code == 0) {
            entity = value;
            if (entity == "ENDBLK" && inBlock) {
                if (!block.attributeNames.isEmpty() && !block.blockName.isEmpty())
                    blocks.append(block);
                inBlock = false;
            } else if (entity == "BLOCK") {
                block = kestTitleBlockAttributes();
                inBlock = true;
            } else if (entity == "ENDSEC") {
                section.clear();
            }
            continue;
        }
        if (code != 2)
            continue;
        if (entity == "SECTION") {
            section = value;
            sawSection = true;
        } else if (entity == "BLOCK" && inBlock && block.blockName.isEmpty()) {
            block.blockName = QString::fromUtf8(value);
        } else if (entity == "ATTDEF") {
            kestTitleBlockAttributes& owner = inBlock && section == "BLOCKS" ? block : loose;
            owner.attributeNames.append(QString::fromUtf8(value));
        }
    }
    if (groups.bad() || !sawSection)
        return 0;
    if (!loose.attributeNames.isEmpty()) {
        blocks.append(loose);
        if (blockFlag)
            *blockFlag = 1;
    }
    return 1;
}

int GetAttributesFromTitleBlock(const QString& path, QList<kestTitleBlockAttributes>& blocks, int* blockFlag)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return ReadTitleBlocksFromDxf(file.readAll(), blocks, blockFlag);
}
