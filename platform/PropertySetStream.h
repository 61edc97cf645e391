#pragma once
// The property-set stream of a compound document ("\005SummaryInformation",
// "\005DocumentSummaryInformation"), read and written by our own code:
//
//   header   WORD 0xFFFE, WORD version, DWORD system, 16-byte class id,
//            DWORD number of sections, then per section its 16-byte format
//            id and a DWORD offset from the start of the stream
//   section  DWORD size, DWORD number of properties, then per property a
//            DWORD id and a DWORD offset from the start of the section,
//            then the values
//   value    WORD type, WORD padding, the value, padded to four bytes;
//            the dictionary (id 0) has no type word: DWORD count, then per
//            entry DWORD id, DWORD length in characters with the terminator
//            and the name (UTF-16 padded to four bytes in code page 1200,
//            else bytes in the set's code page)
//
// Every value is kept as the bytes it came in, so a type this code does not
// know, the order of the properties, the string kind and the padding survive
// a rewrite. A set nobody changed is written back as it was read. All
// little-endian. Lengths and counts are checked against what the stream
// holds before anything is allocated.

#include "platform/NoCaseHash.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>

// One typed value as it lies in the stream, after its type word and padding.
struct PropertyValue
{
    VARTYPE type = VT_EMPTY;
    QByteArray bytes;

    static PropertyValue FromInt16(VARTYPE type, qint16 value);
    static PropertyValue FromInt32(VARTYPE type, qint32 value);
    // The bytes without terminator; the stream gets one added.
    static PropertyValue FromNarrow(QByteArrayView bytes);
    // Narrow text in code page 1200 is UTF-16 with a two-byte terminator.
    static PropertyValue FromNarrowUtf16(QStringView text);
    static PropertyValue FromWide(QStringView text);
    static PropertyValue FromFileTime(quint64 ticks);
    static PropertyValue FromClipboard(qint32 format, QByteArrayView data);

    // I2, UI2, BOOL, I4, UI4 read as their types say; nothing for other types.
    std::optional<qint64> Integer() const;
    // R4 and R8.
    std::optional<double> Real() const;
    // LPSTR: the declared bytes, terminator included; nothing when the
    // declared size passes the value.
    std::optional<QByteArray> Narrow() const;
    // LPWSTR up to its terminator.
    std::optional<QString> Wide() const;
    std::optional<quint64> FileTime() const;

    struct Clipboard
    {
        quint32 size = 0; // the declared size: the format field and the data
        qint32 format = 0;
        QByteArray data; // what follows the format field, as far as the value holds it
    };
    std::optional<Clipboard> ClipboardData() const;

    bool operator==(const PropertyValue& other) const = default;
};

class PropertySection
{
public:
    static constexpr quint32 PID_DICTIONARY = 0;
    static constexpr quint32 PID_CODEPAGE = 1;
    static constexpr quint32 PID_FIRST_USABLE = 2;

    struct Entry
    {
        quint32 id = 0;
        PropertyValue value; // the dictionary keeps its bytes here, type unused
        bool operator==(const Entry& other) const = default;
    };
    struct Name
    {
        quint32 id = 0;
        QString name;
        bool operator==(const Name& other) const = default;
    };

    PropertySection() = default;
    explicit PropertySection(QByteArray fmtid) : m_fmtid(std::move(fmtid)), m_modified(true) {}

    const QByteArray& FormatId() const { return m_fmtid; }
    const QList<Entry>& Entries() const { return m_entries; }
    const QList<Name>& Dictionary() const { return m_names; }
    bool HasDictionary() const;
    bool IsModified() const { return m_modified; }

    // The code page the set declares (id 1): I2 and UI2 unsigned, I4 and UI4,
    // R4 and R8 truncated, BOOL signed; 65001 without one or of another type.
    int CodePage() const;

    const PropertyValue* Find(quint32 id) const;
    // The id the dictionary gives the name, compared without regard to case.
    std::optional<quint32> IdOfName(QStringView name) const;
    // The named properties in the order of the set.
    QStringList Names() const;

    // Replaces the value in its place, or adds it at the end.
    void Set(quint32 id, const PropertyValue& value);
    // A new name takes the lowest free id from 2 and enters the dictionary
    // (created when missing). False when the name cannot be written in the
    // set's code page.
    bool SetNamed(const QString& name, const PropertyValue& value);
    // Removes the property and its name; false when the name is unknown.
    bool RemoveNamed(QStringView name);

    bool operator==(const PropertySection& other) const
    {
        return m_fmtid == other.m_fmtid && m_entries == other.m_entries && m_names == other.m_names;
    }

private:
    friend class PropertySetStream;

    bool ParseBody(QByteArrayView section);
    bool ParseDictionary(QByteArrayView bytes, qsizetype& length);
    bool EncodeDictionary();
    bool AppendToDictionary(int codePage);
    QByteArray Encode() const;
    // Brings the lookup up to the lists' ends; Reindex drops it after a
    // change that moved or removed an entry or a name.
    void Indexed() const;
    void Reindex();

    QByteArray m_fmtid;
    QList<Entry> m_entries;
    QList<Name> m_names;
    QByteArray m_original;
    bool m_modified = false;

    // Where the first entry of each id, the first name of each id and the
    // first name of each text without case stand, so a set of many names is
    // read and written in time that grows with it, not with its square. The
    // lists only grow at their ends between changes that call Reindex, so the
    // lookup catches up with what was appended since it last looked.
    mutable qsizetype m_indexedEntries = 0;
    mutable qsizetype m_indexedNames = 0;
    mutable std::unordered_map<quint32, qsizetype> m_entryOfId;
    mutable std::unordered_map<quint32, qsizetype> m_nameOfId;
    mutable std::unordered_map<QString, quint32, kestNoCaseHash, kestNoCaseEqual> m_idOfName;
    // Every id from the first usable one up to this one is in use.
    quint32 m_freeFrom = PID_FIRST_USABLE;
    // The code page the dictionary's bytes were last encoded in by this code,
    // every name with them, and their length before the closing padding; -1
    // while they are as read or were replaced, so a new name encodes them anew.
    int m_dictionaryCodePage = -1;
    qsizetype m_dictionaryLength = 0;
};

class PropertySetStream
{
public:
    // The format ids of the sets the readers use, as they lie in the stream.
    static QByteArray FMTID_SummaryInformation();
    static QByteArray FMTID_DocSummaryInformation();
    static QByteArray FMTID_UserDefinedProperties();

    // A stream of one empty section of the given format id.
    explicit PropertySetStream(const QByteArray& fmtid = QByteArray());

    // Nothing when the bytes are no property-set stream or a length, count
    // or offset in them does not fit.
    static std::optional<PropertySetStream> Parse(QByteArrayView bytes);

    // The stream as it was read when nothing changed, else newly encoded.
    QByteArray Serialize() const;
    // Always encoded anew from the sections.
    QByteArray Encode() const;

    QList<PropertySection>& Sections() { return m_sections; }
    const QList<PropertySection>& Sections() const { return m_sections; }
    PropertySection* Section(const QByteArray& fmtid);
    const PropertySection* Section(const QByteArray& fmtid) const;
    // Appends an empty section; the stream counts as changed.
    PropertySection& AddSection(const QByteArray& fmtid);

    bool operator==(const PropertySetStream& other) const
    {
        return m_version == other.m_version && m_system == other.m_system && m_clsid == other.m_clsid &&
               m_sections == other.m_sections;
    }

private:
    quint16 m_version = 0;
    quint32 m_system = 0x00020006;
    QByteArray m_clsid = QByteArray(16, '\0');
    QList<PropertySection> m_sections;
    QByteArray m_original;
    bool m_structureChanged = true;
};
