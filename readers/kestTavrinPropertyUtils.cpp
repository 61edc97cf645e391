/*
 * Reads and writes the custom properties and configurations of CAD documents through the
 * document-manager component, on behalf of the vault. Each public operation opens its own document
 * inside GuardComponentCalls, through WithDocument, OpenConfiguration or a local
 * kestTavrinDocument. A component throw therefore becomes the failure answer, and the document
 * closes when the call ends. LoadProperties reads values once while IsLoaded holds, and the
 * document's property names stay cached from the first CachedNames call. Vault names, mapped
 * document names and the document's own names are matched through the case-free indexes of
 * NoCaseGroups and PropertyMatches.
 */
#include "readers/kestTavrinPropertyUtils.h"

#include "model/kestConfigInfo.h"
#include "model/kestPathNames.h"
#include "model/kestPropertyInfo.h"
#include "readers/kestTavrinDocument.h"
#include "readers/kestTavrinGuard.h"
#include "readers/kestTavrinReferencesUtils.h"
#include "readers/kestVariantConversion.h"

#include <QFileInfo>
#include <QSet>

#include <vector>

namespace {

// The six standard names; ReadPropertyInfo leaves properties of these names, and of their mapped
// names, out of its listing.
const QStringList& tavrinStandardNames()
{
    static const QStringList names{"Number", "Description", "Revision", "Author", "Status", "Project"};
    return names;
}

bool tavrinContainsNoCase(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Every text of a list grouped with those equal to it without case, in the
// list's order: the lookups a scan of the whole list per name did, in
// constant time each.
class NoCaseGroups
{
public:
    explicit NoCaseGroups(const QStringList& texts)
        : m_texts(texts), m_next(size_t(texts.size()), -1), m_mixed(size_t(texts.size()), false)
    {
        // For each group's first index, last holds the latest index seen in that group, so a new
        // member is chained after it in m_next.
        std::vector<qsizetype> last(size_t(texts.size()), -1);
        m_first.Reserve(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Insert answers the index already kept for an equal text, or i for a new one. For
            // example, ["Rev","Author","REV"] gives first 0 for "REV", sets m_next[0]=2, and marks
            // group 0 mixed because "REV" differs from "Rev".
            const qsizetype first = m_first.Insert(texts[i], i);
            if (first != i) {
                m_next[size_t(last[size_t(first)])] = i;
                if (texts[i] != texts[first])
                    m_mixed[size_t(first)] = true;
            }
            last[size_t(first)] = i;
        }
    }
    // The first index of a text equal to this one without case; -1 for none.
    qsizetype First(const QString& text) const { return m_first.Find(text); }
    // The next index of the same group after this one; -1 after the last.
    qsizetype Next(qsizetype index) const { return m_next[size_t(index)]; }
    // Whether the list holds a text equal to this one without case but
    // spelled otherwise.
    bool HasOtherSpelling(const QString& text) const
    {
        const qsizetype first = First(text);
        // A group is mixed when its own members differ in spelling; otherwise the text is compared
        // with the group's first spelling. With ["Rev","Author"], "rev" answers true and "Author"
        // false.
        return first >= 0 && (m_mixed[size_t(first)] || m_texts[first] != text);
    }

private:
    // Held by reference: the list given to the constructor must outlive the object.
    const QStringList& m_texts;
    kestNoCaseIndex m_first;
    std::vector<qsizetype> m_next;
    // Set only at a group's first index, which is where HasOtherSpelling reads it.
    std::vector<bool> m_mixed;
};

// The vault names a document property stands for, and whether it is left
// out, through one lookup per property: the names left out share the index
// of the vault names' document properties.
class PropertyMatches
{
public:
    PropertyMatches(const QStringList& fileNames, const QStringList& leftOut)
        : m_next(size_t(fileNames.size()), -1), m_leftOut(size_t(fileNames.size()), false)
    {
        std::vector<qsizetype> last(size_t(fileNames.size()), -1);
        m_first.Reserve(fileNames.size() + leftOut.size());
        for (qsizetype i = 0; i < fileNames.size(); ++i) {
            const qsizetype first = m_first.Insert(fileNames[i], i);
            if (first != i)
                m_next[size_t(last[size_t(first)])] = i;
            last[size_t(first)] = i;
        }
        for (const QString& name : leftOut) {
            // A left-out name equal to a file name marks that file name's group; a new one is
            // stored with kLeftOut, which First then answers unchanged. For example, fileNames
            // ["Material","material"] with leftOut ["MATERIAL"] make First("material") answer
            // kLeftOut.
            const qsizetype first = m_first.Insert(name, kLeftOut);
            if (first >= 0)
                m_leftOut[size_t(first)] = true;
        }
    }
    // The first vault name of the property; -1 for none, kLeftOut when the
    // property is left out, whatever vault names it matches.
    qsizetype First(const QString& name) const
    {
        const qsizetype first = m_first.Find(name);
        // m_leftOut is indexed only with a non-negative answer, because -1 and kLeftOut are not
        // positions.
        return first >= 0 && m_leftOut[size_t(first)] ? kLeftOut : first;
    }
    // The next vault name of the same property after this one; -1 after the last.
    qsizetype Next(qsizetype index) const { return m_next[size_t(index)]; }

    // Kept apart from -1 so callers can tell a left-out property from one matching no vault name.
    static constexpr qsizetype kLeftOut = -2;

private:
    kestNoCaseIndex m_first;
    std::vector<qsizetype> m_next;
    std::vector<bool> m_leftOut;
};

} // namespace

void kestTavrinConfigReferences::AddComponent(const QString& fileName, const QString& configuration,
                                              const QString& path)
{
    // The pair index is rebuilt from the parallel lists whenever its size no longer matches them,
    // as on the first call. A configuration list shorter than the file list pairs with empty text.
    if (m_pairIndex.Size() != m_FileNames.size()) {
        m_pairIndex.Clear();
        for (qsizetype i = 0; i < m_FileNames.size(); ++i)
            m_pairIndex.Insert({m_FileNames[i], m_ConfigNames.value(i)}, i);
    }
    const qsizetype listed = m_FileNames.size();
    // Insert answers the row already holding this file and configuration, or listed for a new
    // pair, which becomes the row appended below; a repeated pair only raises its quantity.
    const qsizetype index = m_pairIndex.Insert({fileName, configuration}, listed);
    if (index != listed) {
        ++m_Quantities[index];
        return;
    }
    m_FileNames.append(fileName);
    m_ConfigNames.append(configuration);
    m_Quantities.append(1);
    m_Paths.append(path);
}

template <typename Work> bool kestTavrinPropertyUtils::WithDocument(bool readOnlyAllowed, Work&& work)
{
    // The document lives inside the guarded call, so it closes when the work returns or when a
    // component exception unwinds out of it. A failed open answers false without running the work.
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        if (!OpenTavrinDocument(GetFilePath(), readOnlyAllowed, m_pApplication, document))
            return false;
        return work(*document.get());
    });
}

kestTavrinPropertyUtils::kestTavrinPropertyUtils(DmApplication* application,
                                                 const MorvanePropToCustPropMap* map,
                                                 const QStringList* propertyNames)
    : kestPropertyUtils(propertyNames), m_pApplication(application)
{
    m_nReaderKind = CadReader;
    // Without a map, m_map stays empty, and ReadPropertyInfo matches vault names as they are.
    if (map)
        m_map.MergeFrom(*map);
}

kestTavrinPropertyUtils::kestTavrinPropertyUtils(DmApplication* application,
                                                 const MorvanePropToCustPropMap* map)
    : kestTavrinPropertyUtils(application, map, nullptr)
{
}

bool kestTavrinPropertyUtils::OpenTavrinDocument(const QString& path, bool readOnlyAllowed,
                                                 DmApplication* application, kestTavrinDocument& document)
{
    return document.Open(path, readOnlyAllowed, application);
}

const QStringList& kestTavrinPropertyUtils::CachedNames(DmDocument& document)
{
    // Names are fetched from the first document asked and kept for later calls, even those that
    // open the document anew.
    if (!m_bNamesCached) {
        m_DocPropertyNames = CustomPropertyNames(document);
        // Indexed when a value is first looked up by name; a listing of the
        // document's properties needs no index.
        m_docNameIndex.Clear();
        m_bNamesCached = true;
    }
    return m_DocPropertyNames;
}

QString kestTavrinPropertyUtils::MappedPropertyValue(DmDocument& document, const QString& name)
{
    const QStringList& names = CachedNames(document);
    QString result;
    // The document's own spelling of the first name equal to the wanted one.
    auto query = [&](const QString& wanted) {
        // Built on first use from the cached names; with no names it stays empty and every lookup
        // fails.
        if (m_docNameIndex.Size() == 0 && !names.isEmpty())
            m_docNameIndex = kestNoCaseIndex::Of(names);
        const qsizetype index = m_docNameIndex.Find(wanted);
        if (index < 0)
            return;
        int type = 0;
        QString value;
        // names[index] is the document's own spelling, so the property is asked for exactly as
        // stored.
        if (QueryCustomProperty(m_pApplication, document, names[index], type, value))
            result = value;
    };
    QString mapped;
    // The mapped name is tried first. The given name is tried when there is no mapping or its
    // property is missing or empty. For example, with Revision mapped to Rev and a document
    // holding REV = B, query("Rev") yields B.
    if (LookupMappedName(&m_map, name, mapped) && !mapped.isEmpty())
        query(mapped);
    if (result.isEmpty())
        query(name);
    return result;
}

bool kestTavrinPropertyUtils::IsLinkedProperty(DmDocument& document, const QString& name)
{
    // Without the extended query no link can be seen, so every property counts as unlinked.
    if (!m_pApplication || !m_pApplication->Offers(DmCapability::ExtendedValueQuery))
        return false;
    int type = 0;
    QString link, value;
    return SUCCEEDED(document.GetCustomProperty2(name, type, link, value)) && !link.isEmpty();
}

bool kestTavrinPropertyUtils::LoadProperties()
{
    if (!ReadyForDocument())
        return false;
    // Values already loaded are kept; the document is read only when nothing is loaded.
    if (IsLoaded())
        return true;
    // Cleared before reading, so values from an earlier load don't survive a property that is now
    // empty or missing.
    ClearValues();
    return WithDocument(true, [&](DmDocument& document) {
        int count = 0;
        // A failed count fails the load and leaves it unmarked, so a later call tries again.
        if (FAILED(document.GetCustomPropertyCount(count)))
            return false;
        // With no custom properties nothing is read, but the object is still marked loaded.
        if (count > 0) {
            auto assign = [&](const QString& name, QString& target, bool trim) {
                QString value = MappedPropertyValue(document, name);
                if (trim)
                    value = value.trimmed();
                if (!value.isEmpty())
                    target = value;
            };
            assign(QStringLiteral("Number"), m_strNumber, false);
            assign(QStringLiteral("Description"), m_strDescription, false);
            // Revision and Status are trimmed; Number and Description keep their spaces. An empty
            // result leaves the target as ClearValues left it.
            assign(QStringLiteral("Revision"), m_strRevision, true);
            assign(QStringLiteral("Status"), m_strStatus, true);
            if (const QStringList* names = GetPropertyNames()) {
                // Vault values are stored by position in the vault name list.
                for (qsizetype i = 0; i < names->size(); ++i) {
                    const QString value = MappedPropertyValue(document, names->at(i));
                    if (!value.isEmpty())
                        SetVaultValue(i, value);
                }
            }
        }
        SetLoaded(true);
        return true;
    });
}

bool kestTavrinPropertyUtils::GetPropertyValue(const QString& name, QString* value)
{
    if (!LoadProperties())
        return false;
    QString text;
    // The answer of GetStandardValue is not checked; whatever text it leaves is passed on, and it
    // is empty when nothing was set.
    GetStandardValue(name, text);
    if (value)
        *value = text;
    return true;
}

bool kestTavrinPropertyUtils::GetPropertyValues(QStringList* values)
{
    if (!LoadProperties())
        return false;
    if (values) {
        // The caller's list is grown with empty entries up to each index, and entries past the
        // vault values are kept. For example, a one-entry list and three vault values give three
        // entries, all overwritten.
        for (qsizetype i = 0; i < m_VaultValues.size(); ++i) {
            while (values->size() <= i)
                values->append(QString());
            (*values)[i] = m_VaultValues[i];
        }
    }
    return true;
}

bool kestTavrinPropertyUtils::HasProperty(const QString& name)
{
    if (!ReadyForDocument())
        return false;
    // A question needs no write access: a write-protected document that has
    // the property says so.
    return WithDocument(true, [&](DmDocument& document) {
        // Names are listed afresh rather than from the cache, and compared without case to the
        // document name FileName answers.
        return tavrinContainsNoCase(CustomPropertyNames(document), FileName(name));
    });
}

bool kestTavrinPropertyUtils::GetAllProperties(QStringList* names, QStringList* values)
{
    // Outputs are cleared before any check, so a failure answers two empty lists.
    if (names)
        names->clear();
    if (values)
        values->clear();
    if (!ReadyForDocument() || !names || !values)
        return false;
    return WithDocument(true, [&](DmDocument& document) {
        *names = CustomPropertyNames(document);
        for (const QString& name : *names) {
            int type = 0;
            QString value;
            // A value that cannot be read is recorded empty, so the lists stay parallel.
            if (!QueryCustomProperty(m_pApplication, document, name, type, value))
                value.clear();
            values->append(value);
        }
        return true;
    });
}

bool kestTavrinPropertyUtils::SetCustomProperty(const QString& name, const QString& value)
{
    if (!ReadyForDocument())
        return false;
    // Opened for writing. The write's own result is not checked; the answer is whether the save
    // succeeded.
    return WithDocument(false, [&](DmDocument& document) {
        WriteCustomProperty(document, name, value);
        return SaveDocument(document);
    });
}

bool kestTavrinPropertyUtils::WriteDocumentProperties(const QString& number, const QString& description,
                                                      const QString& revision, const QString& project,
                                                      const QString& author, const QStringList* values,
                                                      const QString* status)
{
    if (!ReadyForDocument())
        return false;
    return WithDocument(false, [&](DmDocument& doc) {
        int count = 0;
        // A failed count is taken as none, which only skips the spelling cleanup below.
        if (FAILED(doc.GetCustomPropertyCount(count)))
            count = 0;

        QStringList fileNames{FileName("Number"), FileName("Description"), FileName("Revision"),
                              FileName("Author"), FileName("Project")};
        if (status)
            fileNames.append(FileName("Status"));
        // Vault values are written only as a full list; a property of a vault
        // name is replaced, and so cleaned up, only when they are.
        const QStringList* vaultNames = GetPropertyNames();
        // When the sizes differ, no vault value is written or cleaned up.
        const bool writeVaultValues = vaultNames && values && values->size() == vaultNames->size();
        if (writeVaultValues)
            for (const QString& name : *vaultNames)
                fileNames.append(FileName(name));

        // A property spelled in another letter case would stand beside the
        // vault's spelling; it goes first.
        if (count > 0) {
            // For example, when fileNames holds Revision and the document holds REVISION, the
            // document's REVISION has another spelling. It is deleted, and the write below creates
            // Revision.
            const NoCaseGroups wanted(fileNames);
            for (const QString& own : CustomPropertyNames(doc)) {
                if (wanted.HasOtherSpelling(own))
                    doc.DeleteCustomProperty(own);
            }
        }

        auto write = [&](const QString& standard, const QString& value, bool keepLinked) {
            const QString name = FileName(standard);
            // Linked properties are left as they are for Number, Description and vault values;
            // Revision, Author, Project and Status are always overwritten.
            if (keepLinked && IsLinkedProperty(doc, name))
                return;
            WriteCustomProperty(doc, name, value);
        };
        write("Number", number, true);
        write("Description", description, true);
        write("Revision", revision, false);
        write("Author", author, false);
        write("Project", project, false);
        if (status)
            write("Status", *status, false);
        if (writeVaultValues)
            for (qsizetype i = 0; i < vaultNames->size(); ++i)
                write(vaultNames->at(i), values->at(i), true);
        // Only the save's result is answered; failures of single writes are not reported.
        return SaveDocument(doc);
    });
}

bool kestTavrinPropertyUtils::ReadPropertyInfo(kestPropertyInfo* properties, const QStringList* leaveOut)
{
    if (!ReadyForDocument() || !properties)
        return false;
    return WithDocument(true, [&](DmDocument& doc) {
        QStringList names, values;
        bool haveValues = false;
        // With the AllProperties capability, one call returns names and values as parallel lists;
        // otherwise the cached names are used and each value is queried below.
        if (m_pApplication->Offers(DmCapability::AllProperties)) {
            VARIANT nameList, valueList;
            if (SUCCEEDED(doc.GetAllCustomProperties(nameList, valueList))) {
                ReadStringArrayFromVariant(nameList, names);
                ReadStringArrayFromVariant(valueList, values);
                haveValues = true;
            }
        }
        if (!haveValues)
            names = CachedNames(doc);

        // Left out are the six standard names, the caller's names, and the mapped names of the
        // standard ones.
        QStringList excluded = tavrinStandardNames();
        if (leaveOut)
            excluded += *leaveOut;
        for (const QString& standard : tavrinStandardNames()) {
            QString mapped;
            if (LookupMappedName(&m_map, standard, mapped) && !mapped.isEmpty())
                excluded.append(mapped);
        }

        const QStringList* vaultNames = GetPropertyNames();
        // Without vault names nothing is added, yet the read still succeeds.
        if (!vaultNames)
            return true;
        // The document property each vault name is kept under (the vault
        // name itself where nothing is mapped), and the vault names of each
        // such property in the vault's order.
        QStringList mappedFileNames;
        if (!m_map.isEmpty()) {
            mappedFileNames.reserve(vaultNames->size());
            for (const QString& vaultName : *vaultNames)
                mappedFileNames.append(FileName(vaultName));
        }
        // With a map, each vault name is matched through its document name; without one, the vault
        // names are matched as they are.
        const PropertyMatches matches(m_map.isEmpty() ? *vaultNames : mappedFileNames, excluded);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            // A name equal to the one just before it is read once; repeats elsewhere in the list
            // are not skipped.
            if (i > 0 && name == names[i - 1])
                continue;
            qsizetype match = matches.First(name);
            if (match == PropertyMatches::kLeftOut)
                continue;
            QString value;
            if (haveValues) {
                // Lists of unequal length: a name without a value is not read past the end.
                if (i >= values.size())
                    continue;
                value = values[i];
            } else {
                int type = 0;
                if (FAILED(doc.GetCustomProperty(name, type, value)))
                    continue;
            }
            // A property matching no vault name is added under its own name. One matching vault
            // names is added once per vault name, in vault order. For example, vault names
            // Material and Mat2 both mapped to MAT, with a document holding mat = Steel, give
            // Material = Steel and Mat2 = Steel.
            if (match < 0)
                properties->AddEntry()->SetLabelValue(name, value);
            for (; match >= 0; match = matches.Next(match))
                properties->AddEntry()->SetLabelValue(vaultNames->at(match), value);
        }
        return true;
    });
}

bool kestTavrinPropertyUtils::GetDocumentPropertyText(const QString& name, QString& text)
{
    text.clear();
    // Needs the TextQuery capability; the text is cleared first, so every failure answers it
    // empty.
    if (!ReadyForDocument() || !m_pApplication || !m_pApplication->Offers(DmCapability::TextQuery))
        return false;
    return WithDocument(true, [&](DmDocument& document) {
        return SUCCEEDED(document.GetCustomPropertyText(name, dmTypeText, text));
    });
}

QString kestTavrinPropertyUtils::GetActiveConfigurationName(const QString& path)
{
    // Opens the given path, not this object's file, with read-only allowed. Any failure or throw
    // answers empty text, and the document closes on return.
    return GuardComponentCalls(QString(), [&] {
        kestTavrinDocument document;
        std::unique_ptr<DmConfigurationManager> manager;
        QString name;
        if (!OpenTavrinDocument(path, true, m_pApplication, document) ||
            FAILED(document->GetConfigurationManager(manager)) || !manager ||
            FAILED(manager->GetActiveConfigurationName(name)))
            return QString();
        return name;
    });
}

bool kestTavrinPropertyUtils::CollectComponents(
    DmConfiguration& configuration, const QString& name, kestConfigEntry* entry,
    QList<std::shared_ptr<kestTavrinConfigReferences>>* references)
{
    // Always answers true: a missing capability or a failed listing just adds no references.
    if (!m_pApplication->Offers(DmCapability::ComponentList))
        return true;
    VARIANT pathList, configurationList, flagList;
    if (FAILED(configuration.GetComponents(pathList, configurationList, flagList)))
        return true;
    QStringList paths, configurations;
    QList<qint32> flags;
    ReadStringArrayFromVariant(pathList, paths);
    ReadStringArrayFromVariant(configurationList, configurations);
    ReadIntArrayFromVariant(flagList, flags);
    // One entry per component in each list; a component missing from any
    // list is not read past its end.
    const qsizetype count = std::min({paths.size(), configurations.size(), flags.size()});
    // With no paths no object is added; with paths but a shorter flag or configuration list, the
    // object holds only the first count components.
    if (paths.isEmpty())
        return true;
    auto object = std::make_shared<kestTavrinConfigReferences>();
    object->SetConfigurationName(name);
    object->SetConfigEntry(entry);
    for (qsizetype i = 0; i < count; ++i) {
        if (flags[i] == 1)
            continue;
        QString path = paths[i];
        QString fileName = FileNameFromPath(path);
        // When a component path is not a file and ends in tvrasm or tvrprt, the same path ending
        // in asm or prt is used if that file exists. For example, a missing C:/p/bolt.tvrprt
        // becomes C:/p/bolt.prt when that is present.
        if (!QFileInfo(path).isFile()) {
            const QString extension = ExtensionFromPath(path);
            QString twin;
            if (extension.compare("tvrasm", Qt::CaseInsensitive) == 0)
                twin = QString(path).replace(".tvrasm", ".asm", Qt::CaseInsensitive);
            else if (extension.compare("tvrprt", Qt::CaseInsensitive) == 0)
                twin = QString(path).replace(".tvrprt", ".prt", Qt::CaseInsensitive);
            if (!twin.isEmpty() && QFileInfo(twin).isFile()) {
                path = twin;
                fileName = FileNameFromPath(twin);
            }
        }
        QString componentConfiguration = configurations[i];
        // An empty configuration is filled by opening the component itself and asking for its
        // active configuration, which means one document open per such component.
        if (componentConfiguration.isEmpty())
            componentConfiguration = GetActiveConfigurationName(path);
        // Repeated file and configuration pairs raise the object's quantities rather than adding
        // rows.
        object->AddComponent(fileName, componentConfiguration, path);
    }
    // references must not be null; ReadConfigurations calls this only when it was given one.
    references->append(object);
    return true;
}

bool kestTavrinPropertyUtils::ReadConfigurations(
    kestConfigInfo* configurations, QList<std::shared_ptr<kestTavrinConfigReferences>>* references)
{
    if (!ReadyForDocument() || !configurations)
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        std::unique_ptr<DmConfigurationManager> manager;
        if (!OpenTavrinDocument(GetFilePath(), true, m_pApplication, document) ||
            FAILED(document->GetConfigurationManager(manager)) || !manager)
            return false;
        QString active;
        if (FAILED(manager->GetActiveConfigurationName(active)))
            active.clear();
        int count = 0;
        // A failed count, or a document with no configurations, fails the whole read.
        if (FAILED(manager->GetConfigurationCount(count)) || count == 0)
            return false;
        VARIANT nameList;
        QStringList names;
        // If the names can't be fetched, the loop below adds nothing and the read still succeeds.
        if (SUCCEEDED(manager->GetConfigurationNames(nameList)))
            ReadStringArrayFromVariant(nameList, names);
        // The active configuration, matched without case, is moved to the front so its entry comes
        // first; the others keep their order.
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(active, Qt::CaseInsensitive) == 0) {
                names.move(i, 0);
                break;
            }
        }
        const QString extension = ExtensionFromPath(GetFilePath());
        // Components are collected only for assemblies, known by the tvrasm or asm extension of
        // this object's file.
        const bool assembly = extension.compare("tvrasm", Qt::CaseInsensitive) == 0 ||
                              extension.compare("asm", Qt::CaseInsensitive) == 0;
        for (const QString& name : names) {
            std::unique_ptr<DmConfiguration> configuration;
            if (FAILED(manager->GetConfigurationByName(name, configuration)) || !configuration)
                continue;
            QString alternative, description;
            // Alternative name and description are read only with ExtendedConfiguration and stay
            // empty otherwise.
            if (m_pApplication->Offers(DmCapability::ExtendedConfiguration)) {
                if (FAILED(configuration->GetAlternativeName(alternative)))
                    alternative.clear();
                if (FAILED(configuration->GetDescription(description)))
                    description.clear();
            }
            kestConfigEntry* entry = configurations->AddEntry();
            entry->SetValues(name, alternative, description, 0, 0);
            for (const QString& property : CustomPropertyNames(*configuration)) {
                if (property.isEmpty())
                    continue;
                int type = 0;
                QString value;
                // Properties whose type comes back 0 are left out, along with unreadable ones.
                if (QueryCustomProperty(m_pApplication, *configuration, property, type, value) && type != 0)
                    entry->GetPropertyInfo(true)->AddEntry()->SetLabelValue(property, value);
            }
            if (assembly && references)
                CollectComponents(*configuration, name, entry, references);
        }
        return true;
    });
}

bool kestTavrinPropertyUtils::CheckAssemblyComponents()
{
    if (GetFilePath().isEmpty())
        return false;
    QStringList found;
    // References are gathered before the document is opened. Their lowercased file names form the
    // table that components are checked against.
    kestTavrinReferencesUtils references(m_pApplication, GetFilePath());
    references.GetReferences(3, QString(), &found);
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        std::unique_ptr<DmConfigurationManager> manager;
        if (!OpenTavrinDocument(GetFilePath(), true, m_pApplication, document) ||
            FAILED(document->GetConfigurationManager(manager)) || !manager)
            return false;
        QSet<QString> table;
        for (const QString& name : found)
            table.insert(FileNameFromPath(name).toLower());
        QString active;
        std::unique_ptr<DmConfiguration> configuration;
        // No active configuration, no component-list capability or a failed listing answers true,
        // because there is nothing to check.
        if (FAILED(manager->GetActiveConfigurationName(active)) ||
            FAILED(manager->GetConfigurationByName(active, configuration)) || !configuration ||
            !m_pApplication->Offers(DmCapability::ComponentList))
            return true;
        VARIANT pathList, configurationList, flagList;
        if (FAILED(configuration->GetComponents(pathList, configurationList, flagList)))
            return true;
        QStringList paths;
        ReadStringArrayFromVariant(pathList, paths);
        // The comparison uses the file name alone, without case, so a component in another folder
        // with a listed file name still counts as found.
        for (const QString& path : paths)
            if (!table.contains(FileNameFromPath(path).toLower()))
                return false;
        return true;
    });
}

bool kestTavrinPropertyUtils::OpenConfiguration(const QString& name, bool readOnlyAllowed,
                                                kestTavrinDocument& document,
                                                std::unique_ptr<DmConfiguration>& configuration)
{
    // Answers false only when the document won't open. A missing manager or configuration answers
    // true with configuration null, which callers take as nothing to do.
    configuration.reset();
    if (!OpenTavrinDocument(GetFilePath(), readOnlyAllowed, m_pApplication, document))
        return false;
    std::unique_ptr<DmConfigurationManager> manager;
    if (FAILED(document->GetConfigurationManager(manager)) || !manager ||
        FAILED(manager->GetConfigurationByName(name, configuration)))
        configuration.reset();
    return true;
}

bool kestTavrinPropertyUtils::GetConfigurationProperties(const QString& configurationName, QStringList* names,
                                                         QStringList* values)
{
    if (names)
        names->clear();
    if (values)
        values->clear();
    if (GetFilePath().isEmpty() || !names || !values)
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        std::unique_ptr<DmConfiguration> configuration;
        if (!OpenConfiguration(configurationName, true, document, configuration))
            return false;
        if (!configuration)
            return true;
        *names = CustomPropertyNames(*configuration);
        for (const QString& name : *names) {
            int type = 0;
            QString value;
            // A value the configuration can't give is asked of the document's own property of the
            // same name, then recorded empty, so names and values stay parallel.
            if (!QueryCustomProperty(m_pApplication, *configuration, name, type, value) &&
                !QueryCustomProperty(m_pApplication, *document.get(), name, type, value))
                value.clear();
            values->append(value);
        }
        return true;
    });
}

bool kestTavrinPropertyUtils::SetConfigurationProperty(const QString& configurationName, const QString& name,
                                                       const QString& value)
{
    if (!ReadyForDocument())
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        std::unique_ptr<DmConfiguration> configuration;
        if (!OpenConfiguration(configurationName, false, document, configuration))
            return false;
        if (!configuration)
            return true;
        // Setting is tried first; when it fails, the property is added as text.
        bool written = SUCCEEDED(configuration->SetCustomProperty(name, value));
        if (!written) {
            bool added = false;
            written = SUCCEEDED(configuration->AddCustomProperty(name, dmTypeText, value, added));
        }
        // When nothing was written, the answer is true without saving; otherwise it is the save's
        // result.
        if (!written)
            return true;
        return SaveDocument(*document.get());
    });
}
