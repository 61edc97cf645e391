/*
 * Reads and writes property set streams. A stream is a header (byte order word, version, system
 * word, class id) followed by a table that gives each section's format id and offset. Each section
 * holds its size, a count, pairs of id and offset, and the typed values they point to. Parse
 * checks every count, offset and size, refuses sections or values that share bytes, and keeps the
 * bytes it read. PropertySection keeps the entries and the dictionary's names, with id and name
 * indexes that are brought up to date lazily. Serialize gives back the original bytes while
 * nothing is modified and reuses untouched section bodies otherwise; Encode rebuilds every
 * section.
 */
#include "platform/PropertySetStream.h"

#include "platform/CodePageText.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The header is two bytes of byte order, two of version, four of system word, sixteen of class id
// and four of section count (28 in all); each section reference is a 16-byte format id and a
// 4-byte offset.
constexpr qsizetype kHeaderBytes = 28;
constexpr qsizetype kSectionRefBytes = 20;
constexpr quint16 kByteOrder = 0xFFFE;

// Little-endian reads at a byte offset, with no bounds check: every caller has already checked
// that the bytes are there.
quint16 U16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}
quint32 U32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}
void PutU16(QByteArray& out, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    out.append(raw, 2);
}
void PutU32(QByteArray& out, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    out.append(raw, 4);
}
void SetU32(QByteArray& out, qsizetype at, quint32 value)
{
    qToLittleEndian(value, out.data() + at);
}
// Rounds up to a multiple of four, since each value in a section starts on a four-byte boundary: 5
// gives 8, and 8 stays 8.
qsizetype Padded(qsizetype length)
{
    return (length + 3) & ~qsizetype(3);
}
void PadToFour(QByteArray& bytes)
{
    bytes.append(Padded(bytes.size()) - bytes.size(), '\0');
}

// The length a value of this type takes after its type word, before padding;
// nothing for types whose length only the next value's offset tells.
std::optional<qint64> KnownLength(VARTYPE type, QByteArrayView value)
{
    switch (type) {
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_FILETIME:
    case VT_I8:
    case VT_UI8:
        return 8;
    // The counted types hold a four-byte count followed by that many bytes: a count of 5 gives 9.
    // Without the count word itself, the length is unknown.
    case VT_LPSTR:
    case VT_BSTR:
    case VT_BLOB:
        if (value.size() < 4)
            return std::nullopt;
        return 4 + qint64(U32(value, 0));
    // The count is in two-byte characters: a count of 3 gives 4 + 6 = 10.
    case VT_LPWSTR:
        if (value.size() < 4)
            return std::nullopt;
        return 4 + 2 * qint64(U32(value, 0));
    default:
        return std::nullopt;
    }
}

// A dictionary entry: the id, the length in characters with the terminator
// and the name, UTF-16 padded to four bytes in code page 1200, else bytes in
// the code page; false when the name cannot be written in it.
bool EncodeName(int codePage, const PropertySection::Name& name, QByteArray& out)
{
    // For example, the name "ab" in code page 1200 gives its id, the length 3, four bytes of text
    // and two of terminator, padded to 8. Narrow names are not padded entry by entry.
    if (codePage == CodePageText::CP_WINUNICODE) {
        PutU32(out, name.id);
        PutU32(out, quint32(name.name.size() + 1));
        for (QChar c : name.name)
            PutU16(out, c.unicode());
        PutU16(out, 0);
        PadToFour(out);
        return true;
    }
    QByteArray narrow;
    if (!CodePageText::FromUnicode(codePage, name.name, narrow))
        return false;
    PutU32(out, name.id);
    PutU32(out, quint32(narrow.size() + 1));
    out.append(narrow);
    out.append('\0');
    return true;
}

QString CutAtTerminator(QString text)
{
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

// The first three fields are stored little-endian and the last eight bytes as given.
QByteArray Guid(quint32 a, quint16 b, quint16 c, std::initializer_list<quint8> rest)
{
    QByteArray id;
    PutU32(id, a);
    PutU16(id, b);
    PutU16(id, c);
    for (quint8 byte : rest)
        id.append(char(byte));
    return id;
}

} // namespace

// ---- PropertyValue ----------------------------------------------------------

PropertyValue PropertyValue::FromInt16(VARTYPE type, qint16 value)
{
    // A two-byte value still takes four bytes in the section, the last two of them zero.
    PropertyValue v{type, {}};
    PutU16(v.bytes, quint16(value));
    PadToFour(v.bytes);
    return v;
}

PropertyValue PropertyValue::FromInt32(VARTYPE type, qint32 value)
{
    PropertyValue v{type, {}};
    PutU32(v.bytes, quint32(value));
    return v;
}

PropertyValue PropertyValue::FromNarrow(QByteArrayView bytes)
{
    // The count includes the terminator: "abc" gives 4, then the three bytes and a zero, 8 bytes
    // in all.
    PropertyValue v{VT_LPSTR, {}};
    PutU32(v.bytes, quint32(bytes.size() + 1));
    v.bytes.append(bytes.data(), bytes.size());
    v.bytes.append('\0');
    PadToFour(v.bytes);
    return v;
}

PropertyValue PropertyValue::FromNarrowUtf16(QStringView text)
{
    // A VT_LPSTR holding UTF-16 units whose count is in bytes, including the two-byte terminator:
    // "ab" gives a count of 6.
    PropertyValue v{VT_LPSTR, {}};
    PutU32(v.bytes, quint32(2 * (text.size() + 1)));
    for (QChar c : text)
        PutU16(v.bytes, c.unicode());
    PutU16(v.bytes, 0);
    PadToFour(v.bytes);
    return v;
}

PropertyValue PropertyValue::FromWide(QStringView text)
{
    PropertyValue v{VT_LPWSTR, {}};
    // Unlike FromNarrowUtf16, the count is in characters: "ab" gives 3, then the same six bytes,
    // padded to 8.
    PutU32(v.bytes, quint32(text.size() + 1));
    for (QChar c : text)
        PutU16(v.bytes, c.unicode());
    PutU16(v.bytes, 0);
    PadToFour(v.bytes);
    return v;
}

PropertyValue PropertyValue::FromFileTime(quint64 ticks)
{
    PropertyValue v{VT_FILETIME, {}};
    // The low word goes first, which is the order FileTime reads back.
    PutU32(v.bytes, quint32(ticks));
    PutU32(v.bytes, quint32(ticks >> 32));
    return v;
}

PropertyValue PropertyValue::FromClipboard(qint32 format, QByteArrayView data)
{
    PropertyValue v{VT_CF, {}};
    // The size word counts the format word too: 10 bytes of data give 14.
    PutU32(v.bytes, quint32(data.size() + 4));
    PutU32(v.bytes, quint32(format));
    v.bytes.append(data.data(), data.size());
    PadToFour(v.bytes);
    return v;
}

std::optional<qint64> PropertyValue::Integer() const
{
    switch (type) {
    // VT_BOOL is read as a signed 16-bit value, like VT_I2. Other types, and values too short for
    // their type, give nullopt.
    case VT_I2:
    case VT_BOOL:
        if (bytes.size() >= 2)
            return qint16(U16(bytes, 0));
        break;
    case VT_UI2:
        if (bytes.size() >= 2)
            return U16(bytes, 0);
        break;
    case VT_I4:
        if (bytes.size() >= 4)
            return qint32(U32(bytes, 0));
        break;
    case VT_UI4:
        if (bytes.size() >= 4)
            return U32(bytes, 0);
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::Real() const
{
    if (type == VT_R4 && bytes.size() >= 4)
        return double(qFromLittleEndian<float>(bytes.constData()));
    if (type == VT_R8 && bytes.size() >= 8)
        return qFromLittleEndian<double>(bytes.constData());
    return std::nullopt;
}

std::optional<QByteArray> PropertyValue::Narrow() const
{
    // The text comes back as many bytes as the count says, terminator included; a count that runs
    // past the stored bytes gives nothing.
    if (type != VT_LPSTR || bytes.size() < 4)
        return std::nullopt;
    const quint32 size = U32(bytes, 0);
    if (size > quint64(bytes.size() - 4))
        return std::nullopt;
    return bytes.mid(4, qsizetype(size));
}

std::optional<QString> PropertyValue::Wide() const
{
    if (type != VT_LPWSTR || bytes.size() < 4)
        return std::nullopt;
    const quint64 length = U32(bytes, 0);
    // The length is in characters of two bytes each, and the text is cut at its first zero unit.
    if (2 * length > quint64(bytes.size() - 4))
        return std::nullopt;
    QString text(qsizetype(length), Qt::Uninitialized);
    for (qsizetype i = 0; i < qsizetype(length); ++i)
        text[i] = QChar(U16(bytes, 4 + 2 * i));
    return CutAtTerminator(std::move(text));
}

std::optional<quint64> PropertyValue::FileTime() const
{
    if (type != VT_FILETIME || bytes.size() < 8)
        return std::nullopt;
    return quint64(U32(bytes, 0)) | (quint64(U32(bytes, 4)) << 32);
}

std::optional<PropertyValue::Clipboard> PropertyValue::ClipboardData() const
{
    if (type != VT_CF || bytes.size() < 8)
        return std::nullopt;
    Clipboard clip;
    clip.size = U32(bytes, 0);
    clip.format = qint32(U32(bytes, 4));
    // The size counts the format word, so the data is size - 4 bytes, kept within what is stored:
    // a size of 2 gives no data, and a size of 100 over 20 stored bytes gives the 12 bytes after
    // the format.
    const qint64 declared = qint64(clip.size) - 4;
    clip.data = bytes.mid(8, qsizetype(std::clamp<qint64>(declared, 0, bytes.size() - 8)));
    return clip;
}

// ---- PropertySection --------------------------------------------------------

bool PropertySection::HasDictionary() const
{
    return Find(PID_DICTIONARY) != nullptr;
}

int PropertySection::CodePage() const
{
    // A section without a code page is read as UTF-8.
    const PropertyValue* value = Find(PID_CODEPAGE);
    if (!value)
        return CodePageText::CP_UTF8;
    switch (value->type) {
    // A VT_I2 code page is read unsigned, so 65001, which reads back as -535 when stored as a
    // signed 16-bit value, gives 65001 again.
    case VT_I2:
        return int(quint16(*value->Integer()));
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_BOOL:
        if (const auto number = value->Integer())
            return int(*number);
        break;
    case VT_R4:
    // A real code page counts only when it lies within int's range; it is truncated toward zero.
    case VT_R8:
        if (const auto number = value->Real(); number && *number > -2147483648.0 && *number < 2147483648.0)
            return int(*number);
        break;
    default:
        break;
    }
    return CodePageText::CP_UTF8;
}

// Indexes only the entries and names appended since the last call. Anything that removes entries,
// or inserts them anywhere but the end, must call Reindex first, or the stored positions point at
// the wrong entries.
void PropertySection::Indexed() const
{
    // A forged set may repeat an id or a name: the first one stands, as it
    // would for a scan from the start.
    for (; m_indexedEntries < m_entries.size(); ++m_indexedEntries)
        m_entryOfId.try_emplace(m_entries[m_indexedEntries].id, m_indexedEntries);
    for (; m_indexedNames < m_names.size(); ++m_indexedNames) {
        const Name& name = m_names[m_indexedNames];
        m_nameOfId.try_emplace(name.id, m_indexedNames);
        m_idOfName.try_emplace(name.name, name.id);
    }
}

// Empties the indexes so that the next Indexed rebuilds them from the start, and restarts the
// free-id search, since a removal may have freed ids below m_freeFrom.
void PropertySection::Reindex()
{
    m_indexedEntries = m_indexedNames = 0;
    m_entryOfId.clear();
    m_nameOfId.clear();
    m_idOfName.clear();
    m_freeFrom = PID_FIRST_USABLE;
}

// Gives the value of the first entry with this id, or null when there is none.
const PropertyValue* PropertySection::Find(quint32 id) const
{
    Indexed();
    const auto found = m_entryOfId.find(id);
    return found == m_entryOfId.end() ? nullptr : &m_entries[found->second].value;
}

std::optional<quint32> PropertySection::IdOfName(QStringView name) const
{
    Indexed();
    const auto found = m_idOfName.find(name.toString());
    if (found == m_idOfName.end())
        return std::nullopt;
    return found->second;
}

// Gives names in the order of the values they name, leaving out the reserved ids below
// PID_FIRST_USABLE and any value that has no name.
QStringList PropertySection::Names() const
{
    Indexed();
    QStringList names;
    for (const Entry& entry : m_entries) {
        if (entry.id < PID_FIRST_USABLE)
            continue;
        const auto found = m_nameOfId.find(entry.id);
        if (found != m_nameOfId.end())
            names.append(m_names[found->second].name);
    }
    return names;
}

void PropertySection::Set(quint32 id, const PropertyValue& value)
{
    m_modified = true;
    // Bytes put in place of the dictionary or a new code page leave the
    // names to be encoded anew.
    if (id == PID_DICTIONARY || id == PID_CODEPAGE)
        m_dictionaryCodePage = -1;
    Indexed();
    // An existing entry keeps its place in the section. A new one goes to the end, where Indexed
    // picks it up without a rebuild.
    const auto found = m_entryOfId.find(id);
    if (found != m_entryOfId.end())
        m_entries[found->second].value = value;
    else
        m_entries.append(Entry{id, value});
}

bool PropertySection::SetNamed(const QString& name, const PropertyValue& value)
{
    if (const auto id = IdOfName(name)) {
        Set(*id, value);
        return true;
    }
    const int codePage = CodePage();
    // A new name must be encoded in the section's code page, so an unsupported code page refuses
    // it.
    if (!CodePageText::IsSupported(codePage))
        return false;
    // The lowest id neither a value nor a name holds. Ids below the last one
    // given stay in use while nothing is removed, so the search goes on from
    // there.
    Indexed();
    quint32 id = m_freeFrom;
    while (m_entryOfId.contains(id) || m_nameOfId.contains(id)) {
        // Ids from 0x80000000 up are never handed out; reaching them gives false with nothing
        // added.
        if (++id >= 0x80000000u)
            return false;
    }
    m_freeFrom = id;
    m_names.append(Name{id, name});
    // A name that cannot be encoded is taken back out, so the names and the dictionary stay
    // matched.
    if (!AppendToDictionary(codePage)) {
        m_names.removeLast();
        return false;
    }
    Set(id, value);
    return true;
}

bool PropertySection::AppendToDictionary(int codePage)
{
    // Encoding every name again for each new one made adding many names
    // quadratic. While the dictionary holds what this code last encoded in
    // this code page, the new name is added to its end; otherwise all names
    // are encoded anew, which also tells whether every one of them fits.
    Indexed();
    const auto dictionary = m_entryOfId.find(PID_DICTIONARY);
    if (m_dictionaryCodePage != codePage || dictionary == m_entryOfId.end())
        return EncodeDictionary();
    QByteArray added;
    if (!EncodeName(codePage, m_names.last(), added))
        return false;
    QByteArray& bytes = m_entries[dictionary->second].value.bytes;
    // m_dictionaryLength is the encoded length before padding, so the old padding is cut, the
    // count word at the start is raised, the new entry goes right after the last name, and the
    // padding is laid again behind it.
    bytes.truncate(m_dictionaryLength);
    SetU32(bytes, 0, quint32(m_names.size()));
    bytes.append(added);
    m_dictionaryLength = bytes.size();
    PadToFour(bytes);
    m_modified = true;
    return true;
}

bool PropertySection::RemoveNamed(QStringView name)
{
    const auto id = IdOfName(name);
    if (!id)
        return false;
    // Every value and name with this id is removed. The indexes are then rebuilt, because
    // positions have shifted, and the dictionary is encoded anew from the names that are left.
    m_entries.removeIf([&](const Entry& entry) { return entry.id == *id; });
    m_names.removeIf([&](const Name& entry) { return entry.id == *id; });
    Reindex();
    EncodeDictionary();
    m_modified = true;
    return true;
}

bool PropertySection::EncodeDictionary()
{
    const int codePage = CodePage();
    QByteArray bytes;
    // A name the code page cannot hold gives false and leaves the stored dictionary as it was.
    PutU32(bytes, quint32(m_names.size()));
    for (const Name& name : m_names) {
        if (!EncodeName(codePage, name, bytes))
            return false;
    }
    const qsizetype length = bytes.size();
    PadToFour(bytes);
    // Recording the code page and the unpadded length is what lets AppendToDictionary add the next
    // name at the end.
    m_dictionaryCodePage = codePage;
    m_dictionaryLength = length;
    m_modified = true;
    Indexed();
    if (const auto found = m_entryOfId.find(PID_DICTIONARY); found != m_entryOfId.end()) {
        m_entries[found->second].value.bytes = bytes;
        return true;
    }
    // A new dictionary goes after the code page, where writers put it.
    qsizetype at = 0;
    // Only code page entries at the very start are passed, so with the code page first the
    // dictionary goes second, and otherwise it goes first. The insertion shifts later entries,
    // hence the Reindex.
    while (at < m_entries.size() && m_entries[at].id == PID_CODEPAGE)
        ++at;
    m_entries.insert(at, Entry{PID_DICTIONARY, PropertyValue{VT_EMPTY, bytes}});
    Reindex();
    return true;
}

bool PropertySection::ParseDictionary(QByteArrayView bytes, qsizetype& length)
{
    if (bytes.size() < 4)
        return false;
    const quint32 count = U32(bytes, 0);
    // Each entry takes at least eight bytes (its id and length), so a count larger than the bytes
    // can hold is refused before any memory is reserved.
    if (count > quint64(bytes.size() - 4) / 8)
        return false;
    const int codePage = CodePage();
    const bool wide = codePage == CodePageText::CP_WINUNICODE;
    qsizetype at = 4;
    QList<Name> names;
    names.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() - at < 8)
            return false;
        const quint32 id = U32(bytes, at);
        const quint64 characters = U32(bytes, at + 4);
        at += 8;
        // Code page 1200 counts two-byte characters; every other code page counts bytes.
        const quint64 nameBytes = wide ? 2 * characters : characters;
        if (nameBytes > quint64(bytes.size() - at))
            return false;
        QString name;
        const QByteArrayView raw = bytes.sliced(at, qsizetype(nameBytes));
        // A name that the section's code page cannot decode is read in CP_ACP instead of failing
        // the whole set.
        if (!CodePageText::ToUnicode(codePage, raw, name))
            CodePageText::ToUnicode(CodePageText::CP_ACP, raw, name);
        names.append(Name{id, CutAtTerminator(name)});
        at += qsizetype(nameBytes);
        // Only UTF-16 entries are padded to four bytes each, which matches how EncodeName writes
        // them.
        if (wide)
            at = std::min(Padded(at), bytes.size());
    }
    m_names = std::move(names);
    Reindex();
    // The names were read here, not encoded, so the next added name re-encodes the whole
    // dictionary.
    m_dictionaryCodePage = -1;
    // length is where the last name ends, before the dictionary as a whole is padded.
    length = at;
    return true;
}

// The section must hold at least its size and count words, which Parse checks. The id and offset
// pairs start at byte 8, and offsets count from the section's start.
bool PropertySection::ParseBody(QByteArrayView section)
{
    const qsizetype size = section.size();
    const quint32 count = U32(section, 4);
    // Each pair takes eight bytes, so the count must fit in what follows the two header words.
    if (count > quint64(size - 8) / 8)
        return false;
    const qsizetype valuesStart = 8 + 8 * qsizetype(count);

    struct Ref
    {
        quint32 id;
        qsizetype offset;
    };
    QList<Ref> refs;
    refs.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 offset = U32(section, 12 + 8 * i);
        // A value must start after the table and leave room for its four-byte type word.
        if (offset < valuesStart || qint64(offset) > qint64(size) - 4)
            return false;
        refs.append(Ref{U32(section, 8 + 8 * i), qsizetype(offset)});
    }
    // Values may lie in any order, but none may share another's bytes: a
    // forged table could otherwise make every entry copy the whole section.
    QList<qsizetype> offsets;
    offsets.reserve(refs.size());
    for (const Ref& ref : refs)
        offsets.append(ref.offset);
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.cbegin(), offsets.cend()) != offsets.cend())
        return false;
    // A value's span runs to the next higher offset or to the section's end: offsets 24 and 40 in
    // a 64-byte section give spans of 16 and 24.
    const auto spanOf = [&](qsizetype offset) {
        const auto next = std::upper_bound(offsets.cbegin(), offsets.cend(), offset);
        return (next == offsets.cend() ? size : *next) - offset;
    };

    m_entries.clear();
    Reindex();
    m_entries.reserve(refs.size());
    qsizetype dictionaryAt = -1;
    for (const Ref& ref : refs) {
        const qsizetype span = spanOf(ref.offset);
        if (ref.id == PID_DICTIONARY) {
            // One set, one dictionary: a second leaves the names in doubt.
            if (dictionaryAt >= 0)
                return false;
            // The dictionary has no type word. Its raw bytes are kept under VT_EMPTY and decoded
            // once the code page is known.
            dictionaryAt = m_entries.size();
            m_entries.append(
                Entry{ref.id, PropertyValue{VT_EMPTY, section.sliced(ref.offset, span).toByteArray()}});
            continue;
        }
        // Every typed value starts with its type word and padding.
        if (span < 4)
            return false;
        const VARTYPE type = U16(section, ref.offset);
        const QByteArrayView value = section.sliced(ref.offset + 4, span - 4);
        qsizetype take = value.size();
        // A known length that fits keeps just the value, padded: a VT_I4 with a 16-byte span keeps
        // 4 bytes, not 12. Unknown types, and lengths that run past the span, keep the whole span.
        if (const auto known = KnownLength(type, value); known && *known <= value.size())
            take = std::min<qsizetype>(Padded(qsizetype(*known)), value.size());
        PropertyValue parsed{type, value.first(take).toByteArray()};
        PadToFour(parsed.bytes);
        m_entries.append(Entry{ref.id, std::move(parsed)});
    }
    // The names are read in the code page, so the dictionary comes last.
    if (dictionaryAt >= 0) {
        QByteArray& raw = m_entries[dictionaryAt].value.bytes;
        qsizetype length = 0;
        if (!ParseDictionary(raw, length))
            return false;
        // Bytes after the last name are dropped, and the dictionary is padded to four.
        raw.truncate(std::min(Padded(length), raw.size()));
        PadToFour(raw);
    }
    return true;
}

QByteArray PropertySection::Encode() const
{
    QByteArray out;
    // The size word is written as zero and patched at the end, once the body's length is known.
    PutU32(out, 0);
    PutU32(out, quint32(m_entries.size()));
    const qsizetype tableAt = out.size();
    out.append(8 * m_entries.size(), '\0');
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        SetU32(out, tableAt + 8 * i, entry.id);
        // Each offset counts from the section's start and points at the value's type word.
        SetU32(out, tableAt + 8 * i + 4, quint32(out.size()));
        // The dictionary's bytes carry no type word, which matches how ParseBody stores them.
        if (entry.id != PID_DICTIONARY) {
            PutU16(out, entry.value.type);
            PutU16(out, 0);
        }
        out.append(entry.value.bytes);
        PadToFour(out);
    }
    SetU32(out, 0, quint32(out.size()));
    return out;
}

// ---- PropertySetStream ------------------------------------------------------

QByteArray PropertySetStream::FMTID_SummaryInformation()
{
    return Guid(0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9});
}
QByteArray PropertySetStream::FMTID_DocSummaryInformation()
{
    return Guid(0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE});
}
QByteArray PropertySetStream::FMTID_UserDefinedProperties()
{
    return Guid(0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE});
}

PropertySetStream::PropertySetStream(const QByteArray& fmtid)
{
    // An empty format id makes a stream with no sections.
    if (!fmtid.isEmpty())
        AddSection(fmtid);
}

std::optional<PropertySetStream> PropertySetStream::Parse(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // The stream must hold the whole header and start with the 0xFFFE byte order word; versions
    // above 1 are refused.
    if (size < kHeaderBytes || U16(bytes, 0) != kByteOrder)
        return std::nullopt;
    PropertySetStream stream;
    stream.m_version = U16(bytes, 2);
    if (stream.m_version > 1)
        return std::nullopt;
    stream.m_system = U32(bytes, 4);
    stream.m_clsid = bytes.sliced(8, 16).toByteArray();
    const quint32 count = U32(bytes, 24);
    // Each section reference takes 20 bytes, so the count must fit in what follows the header.
    if (count > quint64(size - kHeaderBytes) / kSectionRefBytes)
        return std::nullopt;

    struct Ref
    {
        qsizetype offset;
        qsizetype size;
    };
    QList<Ref> refs;
    refs.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = kHeaderBytes + kSectionRefBytes * qsizetype(i);
        const quint32 offset = U32(bytes, at + 16);
        // A section must start after the reference table and leave room for its size and count
        // words. Its size must be at least those eight bytes and stay within the stream.
        if (offset < kHeaderBytes + kSectionRefBytes * qsizetype(count) || qint64(offset) > qint64(size) - 8)
            return std::nullopt;
        const quint32 sectionSize = U32(bytes, offset);
        if (sectionSize < 8 || sectionSize > quint64(size - offset))
            return std::nullopt;
        refs.append(Ref{qsizetype(offset), qsizetype(sectionSize)});
    }
    // Sections must not share bytes, or a forged table multiplies the stream.
    QList<Ref> sorted = refs;
    // Sorting by offset lets neighbours be compared: a section that ends past the start of the
    // next is refused.
    std::sort(sorted.begin(), sorted.end(), [](const Ref& a, const Ref& b) { return a.offset < b.offset; });
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        if (sorted[i - 1].offset + sorted[i - 1].size > sorted[i].offset)
            return std::nullopt;
    }

    stream.m_sections.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = kHeaderBytes + kSectionRefBytes * qsizetype(i);
        PropertySection section;
        section.m_fmtid = bytes.sliced(at, 16).toByteArray();
        const QByteArrayView body = bytes.sliced(refs[i].offset, refs[i].size);
        // One malformed section fails the whole stream.
        if (!section.ParseBody(body))
            return std::nullopt;
        // The body is kept as read, so that Serialize can write it back untouched while the
        // section is not modified.
        section.m_original = body.toByteArray();
        stream.m_sections.append(std::move(section));
    }
    stream.m_original = bytes.toByteArray();
    // A parsed stream starts unchanged; AddSection marks it changed.
    stream.m_structureChanged = false;
    return stream;
}

namespace {

QByteArray EncodeStream(quint16 version, quint32 system, const QByteArray& clsid,
                        const QList<QByteArray>& bodies, const QList<PropertySection>& sections)
{
    QByteArray out;
    PutU16(out, kByteOrder);
    PutU16(out, version);
    PutU32(out, system);
    // The class id and every format id are padded or cut to exactly 16 bytes. The bodies follow
    // back to back in section order, each offset being the end of the table plus the sizes of the
    // bodies before it.
    out.append(clsid.leftJustified(16, '\0', true));
    PutU32(out, quint32(sections.size()));
    qsizetype offset = kHeaderBytes + kSectionRefBytes * sections.size();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        out.append(sections[i].FormatId().leftJustified(16, '\0', true));
        PutU32(out, quint32(offset));
        offset += bodies[i].size();
    }
    for (const QByteArray& body : bodies)
        out.append(body);
    return out;
}

} // namespace

QByteArray PropertySetStream::Serialize() const
{
    const bool changed =
        m_structureChanged || std::any_of(m_sections.cbegin(), m_sections.cend(),
                                          [](const PropertySection& s) { return s.IsModified(); });
    // An unchanged stream is written back byte for byte, including any bytes between or after its
    // sections.
    if (!changed)
        return m_original;
    QList<QByteArray> bodies;
    for (const PropertySection& section : m_sections)
        bodies.append(section.IsModified() || section.m_original.isEmpty() ? section.Encode()
                                                                           : section.m_original);
    return EncodeStream(m_version, m_system, m_clsid, bodies, m_sections);
}

QByteArray PropertySetStream::Encode() const
{
    // Unlike Serialize, this encodes every section anew, so anything the original held beyond its
    // entries is dropped.
    QList<QByteArray> bodies;
    for (const PropertySection& section : m_sections)
        bodies.append(section.Encode());
    return EncodeStream(m_version, m_system, m_clsid, bodies, m_sections);
}

PropertySection* PropertySetStream::Section(const QByteArray& fmtid)
{
    // Gives the first section with this format id, or null when there is none.
    for (PropertySection& section : m_sections) {
        if (section.FormatId() == fmtid)
            return &section;
    }
    return nullptr;
}

const PropertySection* PropertySetStream::Section(const QByteArray& fmtid) const
{
    // The const overload shares the non-const search; it finds the section and changes nothing.
    return const_cast<PropertySetStream*>(this)->Section(fmtid);
}

PropertySection& PropertySetStream::AddSection(const QByteArray& fmtid)
{
    // Marks the stream changed, so that Serialize rebuilds the table even when no value is set.
    m_structureChanged = true;
    m_sections.append(PropertySection(fmtid));
    return m_sections.last();
}
