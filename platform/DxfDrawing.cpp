/*
 * Reads a DXF drawing, from a file or from bytes, into a DxfDrawing: the header's version and code
 * page, each block with its inserts and attribute tags, the ENTITIES section's inserts, and each
 * insert's attributes. DxfGroupReader hands the reader one code and value pair at a time. A group
 * with code 0 first files the entity whose groups came before it, then starts the next, so an
 * entity's raw groups are kept until its end and decoded only then. The first failure stops the
 * read and leaves its message in the drawing's error.
 */
#include "platform/DxfDrawing.h"

#include "platform/DxfGroupReader.h"
#include "platform/DxfTextDecoder.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QFile>
#include <QSet>

#include <charconv>
#include <cstring>
#include <string>

namespace {

// A value against a keyword, its length known when compiling: entity names
// are compared once for each entity of the drawing.
template <size_t N> bool Is(QByteArrayView value, const char (&keyword)[N])
{
    // The length is compared first and excludes the terminator, so "BLOCKS" does not match
    // "BLOCK".
    return value.size() == qsizetype(N - 1) && std::memcmp(value.data(), keyword, N - 1) == 0;
}

// Blocks, inserts, attributes and tags kept from one drawing. The file's size
// bounds their text; this bounds what each costs beside it. Real drawings
// keep a few thousand.
constexpr qint64 kMaxItems = 2'000'000;

// Follows the group codes that carry what the calls need and skips the rest
// (coordinates and the like, most of a drawing) without decoding them.
class DxfDrawingReader
{
public:
    explicit DxfDrawingReader(DxfDrawing& drawing) : m_drawing(drawing) {}

    bool Read(QIODevice& device)
    {
        DxfGroupReader groups(device);
        bool any = false;
        while (groups.Next()) {
            any = true;
            if (!Take(groups.Code(), groups.Value()))
                return false;
        }
        if (!groups.Error().isEmpty())
            return Fail(groups.Error());
        // An empty device yields no group at all and fails here.
        if (!any)
            return Fail(QStringLiteral("The file holds no DXF drawing."));
        // The final group with code 0 started an entity that no later group closes, so Finish
        // files it here.
        m_drawing.version = QString::fromLatin1(m_version.trimmed());
        m_drawing.codePage = QString::fromLatin1(m_codePage.trimmed());
        return Finish();
    }

private:
    enum class Section
    {
        None,
        Header,
        Blocks,
        Entities,
        Other
    };
    enum class Entity
    {
        None,
        Section,
        Block,
        Insert,
        Attrib,
        Attdef,
        SeqEnd,
        Other
    };
    // Where an insert's ATTRIBs go: none open, the ENTITIES section's last
    // insert, or the last insert of the block with this index.
    static constexpr int kNoInsert = -2;
    // Block indices start at 0, so both markers are negative and can never name a block.
    static constexpr int kEntitiesInsert = -1;

    bool Fail(const QString& message)
    {
        m_drawing.error = message;
        return false;
    }

    bool Take(int code, QByteArrayView value)
    {
        if (code == 0) {
            // Finish must run before Start, because Start overwrites the kind of entity that
            // Finish files.
            if (!Finish())
                return false;
            Start(value);
            return true;
        }
        if (m_entity == Entity::Section) {
            if (code == 2) {
                m_section = value == "HEADER"     ? Section::Header
                            : value == "BLOCKS"   ? Section::Blocks
                            : value == "ENTITIES" ? Section::Entities
                                                  : Section::Other;
                // The section is known once its name is read, so the section header's remaining
                // groups are ignored.
                m_entity = Entity::None;
            }
            return true;
        }
        if (m_section == Section::Header) {
            // Group 9 names a header variable and m_variable remembers which one. Any other
            // variable resets it to 0, so a group 1 or 3 belonging to that variable is not taken.
            if (code == 9)
                m_variable = value == "$ACADVER" ? 1 : value == "$DWGCODEPAGE" ? 2 : 0;
            else if (code == 1 && m_variable == 1)
                m_version = value.toByteArray();
            else if (code == 3 && m_variable == 2)
                m_codePage = value.toByteArray();
            return true;
        }
        // Groups of entities the calls do not use are skipped undecoded.
        if (m_entity == Entity::None || m_entity == Entity::Other)
            return true;
        switch (code) {
        case 1:
            if (!m_embedded)
                m_text.assign(value.data(), size_t(value.size()));
            break;
        case 2:
            if (!m_embedded)
                m_name.assign(value.data(), size_t(value.size()));
            break;
        case 67:
            m_paper = value.trimmed() == "1";
            break;
        case 70: {
            const QByteArrayView digits = value.trimmed();
            // The digits are trimmed first, so "  4" gives 4. A value that is not a number, or
            // that overflows an int, counts as 0.
            if (std::from_chars(digits.data(), digits.data() + digits.size(), m_flags).ec != std::errc())
                m_flags = 0;
            break;
        }
        case 101:
            // A multi-line attribute's embedded text object follows; its
            // groups are no longer the attribute's tag and value.
            m_embedded = true;
            break;
        default:
            break;
        }
        return true;
    }

    void Start(QByteArrayView value)
    {
        m_entity = Entity::Other;
        if (Is(value, "SECTION")) {
            m_entity = Entity::Section;
        } else if (Is(value, "ENDSEC")) {
            // Leaving a section also closes any block and open insert, so later entities cannot be
            // filed into them.
            m_section = Section::None;
            m_block = -1;
            m_insertOpen = kNoInsert;
        } else if (m_section == Section::Blocks && Is(value, "BLOCK")) {
            m_entity = Entity::Block;
        } else if (m_section == Section::Blocks && Is(value, "ENDBLK")) {
            m_block = -1;
            m_insertOpen = kNoInsert;
        } else if (Is(value, "INSERT")) {
            m_entity = Entity::Insert;
        } else if (Is(value, "ATTRIB")) {
            m_entity = Entity::Attrib;
        } else if (Is(value, "ATTDEF")) {
            m_entity = Entity::Attdef;
        } else if (Is(value, "SEQEND")) {
            m_entity = Entity::SeqEnd;
        }
    }

    bool Decode(const std::string& raw, QString& text)
    {
        // The decoder is set up once, at the first text decoded, with the version and code page
        // read by then. Header values that come later do not change it.
        if (!m_configured) {
            m_decoder.Configure(QByteArrayView(m_version), QByteArrayView(m_codePage));
            m_configured = true;
        }
        if (m_decoder.Decode(QByteArrayView(raw.data(), qsizetype(raw.size())), text))
            return true;
        return Fail(m_decoder.Error());
    }

    // Files the entity whose groups were just read.
    bool Finish()
    {
        const Entity entity = m_entity;
        // m_entity is reset before filing, so that an entity whose decode fails is not filed a
        // second time.
        m_entity = Entity::None;
        bool ok = true;
        // Only the places the calls look at: outside BLOCKS and ENTITIES an
        // INSERT or ATTDEF (there are none in a sound drawing) is left alone.
        const bool inBlock = m_section == Section::Blocks && m_block >= 0;
        const bool placed = inBlock || m_section == Section::Entities;
        switch (entity) {
        case Entity::Block: {
            DxfDrawing::Block block;
            ok = Decode(m_name, block.name) && Decode(m_text, block.path);
            block.flags = m_flags;
            // Whether this block is a layout, and a paper one, decides the space of the inserts
            // inside it and where its ATTDEFs go.
            m_blockIsLayout = DxfDrawing::IsLayoutBlock(block.name, &m_layoutIsPaper);
            m_drawing.blocks.append(block);
            ++m_items;
            // Entities that follow belong to this block until ENDBLK or ENDSEC resets m_block.
            m_block = int(m_drawing.blocks.size() - 1);
            m_insertOpen = kNoInsert;
            break;
        }
        case Entity::Insert:
            if (placed) {
                DxfDrawing::Insert insert;
                ok = Decode(m_name, insert.block);
                // An insert is in paper space when its group 67 is 1, or when it lies inside a
                // paper layout block such as "*Paper_Space0".
                insert.paperSpace = m_paper || (inBlock && m_blockIsLayout && m_layoutIsPaper);
                Inserts(inBlock ? m_block : kEntitiesInsert).append(insert);
                ++m_items;
                // ATTRIBs that follow attach to this insert. Any ATTDEF, SEQEND, other entity or
                // new block closes it.
                m_insertOpen = inBlock ? m_block : kEntitiesInsert;
            }
            break;
        case Entity::Attrib:
            if (m_insertOpen != kNoInsert && placed) {
                QString tag, value;
                ok = Decode(m_name, tag) && Decode(m_text, value);
                // The open owner was set only after an insert was appended to it, so its list is
                // not empty here.
                Inserts(m_insertOpen).last().attributes.append({tag, value});
                ++m_items;
            }
            break;
        case Entity::Attdef:
            if (placed && !m_name.empty()) {
                QString tag;
                ok = Decode(m_name, tag);
                ++m_items;
                // An ATTDEF in a named block that is not a layout goes to that block's tags, with
                // repeats kept. One in ENTITIES or in a layout block becomes the drawing's own
                // tag, kept once through m_ownTags.
                if (inBlock && !m_blockIsLayout)
                    m_drawing.blocks[m_block].attributeTags.append(tag);
                else if (!m_ownTags.contains(tag)) {
                    m_ownTags.insert(tag);
                    m_drawing.ownAttributeTags.append(tag);
                }
            }
            m_insertOpen = kNoInsert;
            break;
        case Entity::SeqEnd:
        case Entity::Section:
        case Entity::Other:
            m_insertOpen = kNoInsert;
            break;
        case Entity::None:
            break;
        }
        // The bound is checked after each filing, so the read fails at item 2,000,001.
        if (ok && m_items > kMaxItems)
            ok = Fail(QStringLiteral("The drawing holds more than %1 blocks, inserts and attributes.")
                          .arg(kMaxItems));
        // clear keeps each buffer's capacity, so the next entity starts empty without a new
        // allocation.
        m_text.clear();
        m_name.clear();
        m_paper = false;
        m_flags = 0;
        m_embedded = false;
        return ok;
    }

    QList<DxfDrawing::Insert>& Inserts(int owner)
    {
        // A non-negative owner is an index into the drawing's blocks.
        return owner == kEntitiesInsert ? m_drawing.inserts : m_drawing.blocks[owner].inserts;
    }

    DxfDrawing& m_drawing;
    DxfTextDecoder m_decoder;
    bool m_configured = false;
    QByteArray m_version;
    QByteArray m_codePage;
    int m_variable = 0;
    Section m_section = Section::None;
    Entity m_entity = Entity::None;
    // The raw groups of the entity being read; their buffers are reused.
    std::string m_text;
    std::string m_name;
    bool m_paper = false;
    int m_flags = 0;
    bool m_embedded = false;
    int m_block = -1;
    bool m_blockIsLayout = false;
    bool m_layoutIsPaper = false;
    int m_insertOpen = kNoInsert;
    qint64 m_items = 0;
    QSet<QString> m_ownTags; // the drawing's own tags, each kept once
};

} // namespace

bool DxfDrawing::IsLayoutBlock(const QString& name, bool* paperSpace)
{
    // Any name beginning "*Paper_Space", in any case, counts as paper, for example
    // "*PAPER_SPACE3". The "$" names must match whole.
    const bool paper = name.startsWith(QLatin1String("*Paper_Space"), Qt::CaseInsensitive) ||
                       name.compare(QLatin1String("$PAPER_SPACE"), Qt::CaseInsensitive) == 0;
    const bool model = name.compare(QLatin1String("*Model_Space"), Qt::CaseInsensitive) == 0 ||
                       name.compare(QLatin1String("$MODEL_SPACE"), Qt::CaseInsensitive) == 0;
    // The flag is written even for a name that is no layout, and is then false.
    if (paperSpace)
        *paperSpace = paper;
    return paper || model;
}

bool DxfDrawing::IsBinaryDwg(const QString& path)
{
    QFile file;
    // A file that cannot be opened counts as not binary, so the Read that follows reports that it
    // cannot be opened.
    return OpenUserFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered) &&
           file.read(3) == QByteArrayView("AC1");
}

bool DxfDrawing::Read(const QString& path, DxfDrawing& drawing)
{
    // The drawing is reset first, so a failed read leaves nothing from an earlier drawing beside
    // its error.
    drawing = DxfDrawing();
    QFile file;
    if (!OpenUserFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        drawing.error = QStringLiteral("The drawing %1 cannot be opened.").arg(path);
        return false;
    }
    return DxfDrawingReader(drawing).Read(file);
}

bool DxfDrawing::Read(const QByteArray& bytes, DxfDrawing& drawing)
{
    drawing = DxfDrawing();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return DxfDrawingReader(drawing).Read(buffer);
}
