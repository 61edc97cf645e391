/*
 * Reads and writes named text properties of a compound document through m_storage, which each
 * operation opens, uses and closes again. Reads open it shared against writers and writes open it
 * exclusively. The loaded values are cached until a write clears the loaded flag. SetFile accepts
 * only a path whose storage header checks, and forgets the previous file otherwise.
 * ReadPropertyInfo lists the document's remaining properties, leaving out the standard names, the
 * vault names and every name these map to.
 */
#include "readers/kestOlePropertyUtils.h"

#include "model/kestPropertyInfo.h"
#include "readers/kestNoCaseIndex.h"

#include <cstdlib>

namespace {

// Readers let others read but keep writers out; a writer keeps everyone else out until it closes.
constexpr int kReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr int kWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

bool ContainsWithoutCase(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

// A null map merges nothing, so m_map stays empty and ReadPropertyInfo then adds no mapped names
// to its exclusions.
kestOlePropertyUtils::kestOlePropertyUtils(const MorvanePropToCustPropMap* map,
                                           const QStringList* propertyNames)
    : kestPropertyUtils(propertyNames)
{
    m_nReaderKind = OleReader;
    if (map)
        m_map.MergeFrom(*map);
}

kestOlePropertyUtils::kestOlePropertyUtils(const MorvanePropToCustPropMap* map)
    : kestOlePropertyUtils(map, nullptr)
{
}

// OpenForReading and OpenForWriting leave the storage open for their caller, so the destructor
// closes whatever is still open.
kestOlePropertyUtils::~kestOlePropertyUtils()
{
    m_storage.Close();
}

const QString& kestOlePropertyUtils::CheckInDateName()
{
    static const QString name = QStringLiteral("MorvaneDCI");
    return name;
}

// ReadPropertyInfo leaves these six names out of its listing, together with the names they map to.
const QStringList& kestOlePropertyUtils::StandardNames()
{
    static const QStringList names = {QStringLiteral("Number"),   QStringLiteral("Description"),
                                      QStringLiteral("Revision"), QStringLiteral("Author"),
                                      QStringLiteral("Status"),   QStringLiteral("Project")};
    return names;
}

// An empty path fails without an open being tried.
bool kestOlePropertyUtils::OpenForReading()
{
    const QString path = GetFilePath();
    return !path.isEmpty() && m_storage.Open(path, kReadMode);
}

bool kestOlePropertyUtils::OpenForWriting()
{
    const QString path = GetFilePath();
    return !path.isEmpty() && m_storage.Open(path, kWriteMode);
}

// Setting the same file again keeps the open state and the loaded cache; any other path first
// drops the current one.
void kestOlePropertyUtils::SetFile(const QString& path)
{
    if (IsFileSet() && IsSameFile(path, GetFilePath()))
        return;
    m_storage.Close();
    kestPropertyUtils::SetFile(QString());
    // The header check finds a missing file too, with one open instead of a
    // stat before it.
    if (!CompoundDocument::HasStorageHeader(path)) {
        // Keeping the previous document would send the next writes into it.
        ClearFileSet();
        return;
    }
    kestPropertyUtils::SetFile(path);
}

// The return of GetProperty is not checked, so a missing property reads as whatever text holds
// then, trimmed.
QString kestOlePropertyUtils::ReadTrimmed(const QString& name)
{
    QString text;
    m_storage.GetProperty(DocumentName(name), text);
    return text.trimmed();
}

// Once loaded, the cached values answer without the file being opened. Without property names the
// three standard fields stay set but the loaded flag does not, so the next call reads the file
// again.
bool kestOlePropertyUtils::LoadProperties()
{
    if (IsLoaded())
        return true;
    if (!OpenForReading())
        return false;
    ClearValues();
    m_strNumber = ReadTrimmed(QStringLiteral("Number"));
    m_strDescription = ReadTrimmed(QStringLiteral("Description"));
    m_strRevision = ReadTrimmed(QStringLiteral("Revision"));
    if (!m_pPropertyNames) {
        m_storage.Close();
        return false;
    }
    for (qsizetype i = 0; i < m_pPropertyNames->size(); ++i) {
        const QString value = ReadTrimmed(m_pPropertyNames->at(i));
        if (!value.isEmpty())
            SetVaultValue(i, value);
    }
    m_storage.Close();
    SetLoaded(true);
    return true;
}

// The value comes from the loaded fields through GetStandardValue, not from the file. A null value
// pointer fails only after the load has run.
bool kestOlePropertyUtils::GetPropertyValue(const QString& name, QString* value)
{
    if (!IsFileSet() || GetFilePath().isEmpty() || !LoadProperties() || !value)
        return false;
    GetStandardValue(name, *value);
    return true;
}

// The vault values are copied even when the load failed, and the result reports that failure. The
// list is grown but never shrunk: a list of 5 against 3 vault values gets its first 3 overwritten
// and keeps its last 2.
bool kestOlePropertyUtils::GetPropertyValues(QStringList* values)
{
    if (!IsFileSet() || GetFilePath().isEmpty())
        return false;
    const bool loaded = LoadProperties();
    if (values) {
        if (values->size() < m_VaultValues.size())
            values->resize(m_VaultValues.size());
        for (qsizetype i = 0; i < m_VaultValues.size(); ++i)
            (*values)[i] = m_VaultValues.at(i);
    }
    return loaded;
}

// Every name in the document is scanned, ignoring case, against the converted name.
bool kestOlePropertyUtils::FindDocumentProperty(const QString& name)
{
    if (!OpenForReading())
        return false;
    QStringList names;
    m_storage.GetPropertyNames(names);
    m_storage.Close();
    return ContainsWithoutCase(names, DocumentName(name));
}

bool kestOlePropertyUtils::HasProperty(const QString& name)
{
    if (!IsFileSet() || GetFilePath().isEmpty())
        return false;
    return FindDocumentProperty(name);
}

// Both lists are cleared first, so a failed open leaves them empty. The names are the document's
// own, not passed through DocumentName, and the two lists stay parallel by position.
bool kestOlePropertyUtils::GetAllProperties(QStringList* names, QStringList* values)
{
    if (names)
        names->clear();
    if (values)
        values->clear();
    if (!OpenForReading())
        return false;
    QStringList found;
    m_storage.GetPropertyNames(found);
    for (const QString& name : found) {
        QString text;
        m_storage.GetProperty(name, text);
        if (names)
            names->append(name);
        if (values)
            values->append(text);
    }
    m_storage.Close();
    return true;
}

bool kestOlePropertyUtils::Write(const QString& number, const QString& description, const QString& revision,
                                 const QString& project, const QString& author, const QString* status,
                                 const QStringList* values)
{
    if (!IsFileSet() || !OpenForWriting())
        return false;
    bool written = true;
    // SetProperty runs before the flag is tested, so a failed put does not stop the later ones.
    const auto put = [&](const QString& name, const QString& value) {
        written = m_storage.SetProperty(DocumentName(name), value) && written;
    };
    put(QStringLiteral("Number"), number);
    put(QStringLiteral("Description"), description);
    put(QStringLiteral("Revision"), revision);
    put(QStringLiteral("Author"), author);
    put(QStringLiteral("Project"), project);
    if (status)
        put(QStringLiteral("Status"), *status);
    // Vault values are written only when their count matches the names; a mismatch skips them
    // without failing.
    if (m_pPropertyNames && values && values->size() == m_pPropertyNames->size()) {
        for (qsizetype i = 0; i < values->size(); ++i)
            put(m_pPropertyNames->at(i), values->at(i));
    }
    // A write that did not reach the file is reported, not answered as done.
    const bool committed = m_storage.Commit();
    m_storage.Close();
    // Clearing the loaded flag makes the next read go back to the file and see what was just
    // written.
    SetLoaded(false);
    return written && committed;
}

bool kestOlePropertyUtils::WriteProperties(const QString& number, const QString& description,
                                           const QString& revision, const QString& project,
                                           const QString& author, const QStringList* values)
{
    return Write(number, description, revision, project, author, nullptr, values);
}

bool kestOlePropertyUtils::WritePropertiesWithStatus(const QString& number, const QString& description,
                                                     const QString& revision, const QString& project,
                                                     const QString& author, const QString& status,
                                                     const QStringList* values)
{
    return Write(number, description, revision, project, author, &status, values);
}

// There is no IsFileSet check here; only OpenForWriting's empty-path test stops it. The time is
// stored as decimal text.
bool kestOlePropertyUtils::WriteCheckInDate(qint64 time)
{
    if (!OpenForWriting())
        return false;
    const bool written = m_storage.SetProperty(CheckInDateName(), QString::number(time));
    const bool committed = written && m_storage.Commit();
    m_storage.Close();
    return committed;
}

bool kestOlePropertyUtils::ReadCheckInDate(qint64& time)
{
    if (!OpenForReading())
        return false;
    QString text;
    const bool read = m_storage.GetProperty(CheckInDateName(), text);
    m_storage.Close();
    // Empty text reads as time 0 and false, whether or not the read itself succeeded.
    if (text.isEmpty()) {
        time = 0;
        return false;
    }
    // The leading decimal number, as the C library reads it.
    time = std::strtoll(text.toLatin1().constData(), nullptr, 10);
    return read;
}

// Names are skipped without case when they match the excluded list, or when their text is empty.
bool kestOlePropertyUtils::ReadPropertyInfo(kestPropertyInfo* list, const QStringList* leaveOut)
{
    if (!list || !IsFileSet() || !OpenForReading())
        return false;
    QStringList excluded = StandardNames();
    if (leaveOut)
        excluded += *leaveOut;
    const auto addMapped = [&](const QString& name) {
        QString mapped;
        if (LookupMappedName(&m_map, name, mapped) && !mapped.isEmpty())
            excluded.append(mapped);
    };
    for (const QString& name : StandardNames())
        addMapped(name);
    if (m_pPropertyNames) {
        for (const QString& name : *m_pPropertyNames)
            addMapped(name);
    }

    // One index for all the document's names: the excluded list holds a
    // name for every vault property.
    const kestNoCaseIndex excludedIndex = kestNoCaseIndex::Of(excluded);
    QStringList names;
    m_storage.GetPropertyNames(names);
    QString previous;
    for (const QString& name : names) {
        QString text;
        m_storage.GetProperty(name, text);
        if (text.isEmpty() || excludedIndex.Find(name) >= 0)
            continue;
        // Only a repeat right after the last added name is dropped, and it is compared with case:
        // "A", "A", "B", "A" adds A, B, A.
        if (name != previous) {
            list->AddEntry()->SetLabelValue(name, text);
            previous = name;
        }
    }
    m_storage.Close();
    return true;
}
