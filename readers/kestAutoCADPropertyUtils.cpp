/*
 * Reads vault values from a drawing's title-block attributes and never writes. GetPropertyValues
 * and GetTitleBlockValue both go through LoadTitleBlocks, which reads the drawing once and
 * remembers success through the loaded flag. ReadTitleBlock asks the DWG library for every
 * insertion of one definition's block. MapAttributes then fills number, description, revision and
 * the named vault values, each through CollectValue.
 */
#include "readers/kestAutoCADPropertyUtils.h"

#include <QSet>

kestAutoCADPropertyUtils::kestAutoCADPropertyUtils(const kestAcadDrawingDataMap* definitions,
                                                   const kestAcadTitleBlockOptions* options,
                                                   const QStringList* propertyNames)
    : kestPropertyUtils(propertyNames)
{
    m_nReaderKind = DwgReader;
    // Null definitions leave the list empty, so LoadTitleBlocks finds nothing and fails; null
    // options keep the defaults.
    if (definitions)
        m_definitions.AppendCopies(definitions);
    if (options)
        m_options.CopyFrom(options);
}

kestAutoCADPropertyUtils::kestAutoCADPropertyUtils(const kestAcadDrawingDataMap* definitions,
                                                   const kestAcadTitleBlockOptions* options)
    : kestAutoCADPropertyUtils(definitions, options, nullptr)
{
}

bool kestAutoCADPropertyUtils::HasProperty(const QString&)
{
    return false;
}

// Reports success without touching the drawing; every argument is ignored.
bool kestAutoCADPropertyUtils::WritePropertiesWithStatus(const QString&, const QString&, const QString&,
                                                         const QString&, const QString&, const QString&,
                                                         const QStringList*)
{
    return true;
}

bool kestAutoCADPropertyUtils::WriteProperties(const QString&, const QString&, const QString&, const QString&,
                                               const QString&, const QStringList*)
{
    return true;
}

// Empties whichever lists are given and reports success, so callers see no properties rather than
// a failure.
bool kestAutoCADPropertyUtils::GetAllProperties(QStringList* names, QStringList* values)
{
    if (names)
        names->clear();
    if (values)
        values->clear();
    return true;
}

bool kestAutoCADPropertyUtils::GetPropertyValues(QStringList* values)
{
    if (!IsFileSet() || GetFilePath().isEmpty())
        return false;
    // The copy below runs whether or not loading succeeded; the result still reports the load.
    const bool loaded = LoadTitleBlocks();
    if (values) {
        for (qsizetype i = 0; i < m_VaultValues.size(); ++i) {
            // values only grows: it is padded with empty strings to the vault-value count, its
            // first entries are overwritten and any beyond are kept. Example: three held values
            // and a list of five leave entries 3 and 4 as they were.
            while (values->size() <= i)
                values->append(QString());
            (*values)[i] = m_VaultValues[i];
        }
    }
    return loaded;
}

bool kestAutoCADPropertyUtils::GetTitleBlockValue(const QString& name, QString& value)
{
    if (!IsFileSet() || GetFilePath().isEmpty() || !LoadTitleBlocks())
        return false;
    // The look-up's outcome is ignored: once the title blocks are loaded, true is returned even if
    // value was not set.
    GetStandardValue(name, value);
    return true;
}

bool kestAutoCADPropertyUtils::LoadTitleBlocks()
{
    // Only a success is remembered; after a failure every later call reads the drawing again.
    if (IsLoaded())
        return true;
    ClearValues();
    for (qsizetype i = 0; i < m_definitions.GetSize(); ++i) {
        const kestAcadDrawingData* definition = m_definitions.GetAt(i);
        if (definition && ReadTitleBlock(*definition)) {
            SetLoaded(true);
            return true;
        }
    }
    return false;
}

bool kestAutoCADPropertyUtils::ReadTitleBlock(const kestAcadDrawingData& definition)
{
    const QString block = definition.GetBlockName();
    if (block.isEmpty() || GetFilePath().isEmpty())
        return false;
    QList<DwgBlockAttributes> records;
    // A zero from the library, or no insertion of the block, means this definition does not match
    // and the next one is tried.
    if (getAttributesFromDwg(GetFilePath(), block, m_options.m_DefaultAcadSpace, m_options.m_DefaultSearch,
                             records) == 0 ||
        records.isEmpty())
        return false;
    MapAttributes(records, definition);
    return true;
}

void kestAutoCADPropertyUtils::MapAttributes(const QList<DwgBlockAttributes>& records,
                                             const kestAcadDrawingData& definition)
{
    // A property without a single value leaves its field as it was.
    if (const auto number = CollectValue(QStringLiteral("Number"), records, definition))
        m_strNumber = *number;
    if (const auto description = CollectValue(QStringLiteral("Description"), records, definition))
        m_strDescription = *description;
    // A revision only from a single title block: several would not say which.
    if (records.size() == 1)
        if (const auto revision = CollectValue(QStringLiteral("Revision"), records, definition))
            m_strRevision = *revision;
    if (const QStringList* names = GetPropertyNames())
        for (qsizetype i = 0; i < names->size(); ++i)
            if (const auto value = CollectValue(names->at(i), records, definition))
                SetVaultValue(i, *value);
}

std::optional<QString> kestAutoCADPropertyUtils::CollectValue(const QString& name,
                                                              const QList<DwgBlockAttributes>& records,
                                                              const kestAcadDrawingData& definition) const
{
    QString tag;
    if (!definition.LookupAttributeName(name, tag))
        return std::nullopt;
    // A drawing may show its title block thousands of times: the values seen
    // are hashed, so each occurrence costs one look-up however many differ.
    // Values differing only in case stay apart.
    QStringList distinct;
    QSet<QString> seen;
    for (const DwgBlockAttributes& record : records) {
        const QString value = record.attributes.value(tag);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            distinct.append(value);
        }
    }
    // Example: values A, empty, A, B give A and B, joined as A,B when the search option is 1 and
    // otherwise nothing; values A and A give A.
    if (distinct.isEmpty())
        return std::nullopt;
    if (distinct.size() == 1)
        return distinct.front();
    if (m_options.m_DefaultSearch == 1)
        return distinct.join(QLatin1Char(','));
    return std::nullopt;
}
