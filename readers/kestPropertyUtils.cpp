/*
 * Holds the reader state every document property reader shares. The base's document operations all
 * return false. What it does itself is track the current file, map vault and standard names to
 * document property names, and keep values aligned by index with the caller's vault name list.
 * SetFile clears the loaded flag and the cached names only when the file really changes, which
 * forces derived readers to reload.
 */
#include "readers/kestPropertyUtils.h"

#include "model/kestConfigInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestPropertyInfo.h"
#include "readers/kestNoCaseIndex.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool kestPropertyUtils::HasProperty(const QString&)
{
    return false;
}

bool kestPropertyUtils::GetPropertyValues(QStringList*)
{
    return false;
}

bool kestPropertyUtils::WritePropertiesWithStatus(const QString&, const QString&, const QString&,
                                                  const QString&, const QString&, const QString&,
                                                  const QStringList*)
{
    return false;
}

bool kestPropertyUtils::WriteProperties(const QString&, const QString&, const QString&, const QString&,
                                        const QString&, const QStringList*)
{
    return false;
}

bool kestPropertyUtils::GetPropertyValue(const QString&, QString*)
{
    return false;
}

bool kestPropertyUtils::GetAllProperties(QStringList*, QStringList*)
{
    return false;
}

void kestPropertyUtils::SetPropertyNames(const QStringList* propertyNames)
{
    m_pPropertyNames = propertyNames;
}

bool kestPropertyUtils::IsSameFile(const QString& first, const QString& second)
{
    // Equal strings count as one file even when empty or not on disk; otherwise both files must
    // exist.
    if (first == second)
        return true;
    if (first.isEmpty() || second.isEmpty())
        return false;
    // Two files apart on the disk can never share a canonical path: a stat
    // of each tells most pairs apart without resolving every folder of both
    // paths, which a reader set to file after file paid for each time.
    struct stat firstFile = {};
    struct stat secondFile = {};
    if (::stat(QFile::encodeName(first).constData(), &firstFile) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &secondFile) != 0)
        return false;
    // Matching device and inode already mean one file; the canonical paths are still compared as
    // well.
    if (firstFile.st_dev != secondFile.st_dev || firstFile.st_ino != secondFile.st_ino)
        return false;
    const QString a = QFileInfo(first).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(second).canonicalFilePath();
}

void kestPropertyUtils::SetFile(const QString& path)
{
    // The flag is set even when the path names the file already bound.
    m_bFileSet = true;
    // For the same file the loaded values and cached names are kept, so no reload happens.
    if (IsSameFile(path, m_strFilePath))
        return;
    m_strFilePath = path;
    m_bLoaded = false;
    m_bNamesCached = false;
}

bool kestPropertyUtils::LookupMappedName(const MorvanePropToCustPropMap* map, const QString& name,
                                         QString& mapped)
{
    // On any false return the mapped string is left untouched.
    if (name.isEmpty() || !map)
        return false;
    const auto found = map->constFind(name);
    if (found == map->cend())
        return false;
    mapped = found.value();
    return true;
}

QString kestPropertyUtils::DocumentPropertyName(const MorvanePropToCustPropMap* map, const QString& name)
{
    QString mapped;
    // Example: a map of Title to DocTitle gives DocTitle for Title. If Title maps to an empty
    // string, or has no entry, the result is Title.
    if (LookupMappedName(map, name, mapped) && !mapped.isEmpty())
        return mapped;
    return name;
}

qsizetype kestPropertyUtils::FindVaultName(const QString& name) const
{
    if (!m_pPropertyNames)
        return -1;
    // Linear search; with names repeated in different case, the lowest index wins.
    for (qsizetype i = 0; i < m_pPropertyNames->size(); ++i) {
        if (m_pPropertyNames->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool kestPropertyUtils::GetStandardValue(const QString& name, QString& value) const
{
    value.clear();
    const struct
    {
        const char* name;
        const QString* value;
    } standard[] = {
        {"Description", &m_strDescription},
        {"Number", &m_strNumber},
        {"Revision", &m_strRevision},
        {"Status", &m_strStatus},
    };
    // Standard names are checked first, so a vault name spelled like a standard name never reaches
    // the vault values.
    for (const auto& entry : standard) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            value = *entry.value;
            return true;
        }
    }
    const qsizetype index = FindVaultName(name);
    // A name that is not in the vault, or whose index is past the stored values, leaves the value
    // empty but still returns true.
    if (index >= 0 && index < m_VaultValues.size())
        value = m_VaultValues.at(index);
    return true;
}

void kestPropertyUtils::ClearValues()
{
    m_strDescription.clear();
    m_strRevision.clear();
    m_strNumber.clear();
    m_strStatus.clear();
    // The values are emptied but not removed, so indices keep matching the vault names.
    for (QString& value : m_VaultValues)
        value.clear();
}

void kestPropertyUtils::SetVaultValue(qsizetype index, const QString& value)
{
    if (index < 0)
        return;
    // Example: index 3 on a one-entry list grows it to four entries, with 1 and 2 empty.
    if (m_VaultValues.size() <= index)
        m_VaultValues.resize(index + 1);
    m_VaultValues[index] = value;
}

bool kestPropertyUtils::GetValuesFromDocumentInfo(QStringList* values, kestDocumentInfo2* document)
{
    if (!document)
        return false;
    kestDocRevInfo2* revision = document->FindRevision(QString());
    kestConfigInfo* configurations = revision ? revision->GetConfigInfo() : nullptr;
    kestConfigEntry* entry = configurations ? configurations->FindEntry(QString()) : nullptr;
    kestPropertyInfo* properties = entry ? entry->GetPropertyInfo(true) : nullptr;
    // Each step of the revision, configuration and property chain may be missing; any gap returns
    // false.
    if (!properties || !m_pPropertyNames)
        return false;
    return GetValuesFromPropertyInfo(values, properties);
}

bool kestPropertyUtils::GetValuesFromPropertyInfo(QStringList* values, kestPropertyInfo* properties)
{
    if (!properties || !m_pPropertyNames || !values)
        return false;
    // One index of the vault names for all the labels: a record may carry
    // as many properties as the vault has names.
    const kestNoCaseIndex vaultNames = kestNoCaseIndex::Of(*m_pPropertyNames);
    // The iterator is reset so the walk always starts from the first entry, whatever an earlier
    // caller left.
    properties->ResetIterator();
    while (kestPropertyEntry* entry = properties->GetNext()) {
        const qsizetype index = vaultNames.Find(entry->GetLabel());
        // Labels that are not vault names, and values that are blank after trimming, are skipped.
        // Such an entry leaves whatever the list already held at that index. The list is never
        // cleared here, and a later entry with the same label replaces an earlier one.
        if (index < 0)
            continue;
        const QString value = entry->GetValue().trimmed();
        if (value.isEmpty())
            continue;
        if (values->size() <= index)
            values->resize(index + 1);
        (*values)[index] = value;
    }
    return true;
}
