#pragma once
// Vault properties inside CAD parts, assemblies and drawings, read and written
// through the document-manager component only. Every operation opens the
// document, works and closes it, so no document stays open between calls.
// The configuration-level operations (configuration properties, the
// configuration list with component references, the assembly check) live here
// too.

#include "model/kestQvOleMappingInfo.h"
#include "readers/kestNoCaseIndex.h"
#include "readers/kestPropertyUtils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class DmApplication;
class DmConfiguration;
class DmCustomProperties;
class DmDocument;
class kestConfigEntry;
class kestConfigInfo;
class kestTavrinDocument;

// The component references of one configuration of an assembly: each
// distinct (file name, configuration) pair with its quantity and first path.
class kestTavrinConfigReferences
{
public:
    virtual ~kestTavrinConfigReferences() = default;

    void SetConfigurationName(const QString& name) { m_ConfigurationName = name; }
    void SetConfigEntry(kestConfigEntry* entry) { m_pConfigEntry = entry; }
    // Adds 1 to the pair's quantity, or lists it with quantity 1 and the path.
    void AddComponent(const QString& fileName, const QString& configuration, const QString& path);

    QStringList m_FileNames;
    QStringList m_ConfigNames;
    QList<quint32> m_Quantities;
    QStringList m_Paths;
    QString m_ConfigurationName;
    kestConfigEntry* m_pConfigEntry = nullptr;

private:
    // The listed pairs, so an assembly of many components is listed in one
    // pass; rebuilt when the lists were changed from outside.
    kestNoCasePairIndex m_pairIndex;
};

class kestTavrinPropertyUtils : public kestPropertyUtils
{
public:
    // The map is copied, so the caller may drop its own at once; the
    // application object stays the caller's.
    kestTavrinPropertyUtils(DmApplication* application, const MorvanePropToCustPropMap* map,
                            const QStringList* propertyNames);
    kestTavrinPropertyUtils(DmApplication* application, const MorvanePropToCustPropMap* map);

    bool HasProperty(const QString& name) override;
    bool GetPropertyValues(QStringList* values) override;
    bool GetPropertyValue(const QString& name, QString* value) override;
    bool GetAllProperties(QStringList* names, QStringList* values) override;

    virtual bool LoadProperties();
    virtual bool SetCustomProperty(const QString& name, const QString& value);
    virtual bool SetConfigurationProperty(const QString& configuration, const QString& name,
                                          const QString& value);
    // Status is written only when given.
    virtual bool WriteDocumentProperties(const QString& number, const QString& description,
                                         const QString& revision, const QString& project,
                                         const QString& author, const QStringList* values,
                                         const QString* status);
    virtual bool GetConfigurationProperties(const QString& configuration, QStringList* names,
                                            QStringList* values);

    bool ReadPropertyInfo(kestPropertyInfo* properties, const QStringList* leaveOut);
    bool GetDocumentPropertyText(const QString& name, QString& text);

    // The configuration list of a revision (active configuration first) and,
    // for an assembly, one reference object per configuration; the caller
    // owns the objects.
    bool ReadConfigurations(kestConfigInfo* configurations,
                            QList<std::shared_ptr<kestTavrinConfigReferences>>* references);
    // True when every component of the active configuration is among the
    // references found beside the assembly.
    bool CheckAssemblyComponents();
    QString GetActiveConfigurationName(const QString& path);

    // Opens a CAD document through the component; see kestTavrinDocument.
    static bool OpenTavrinDocument(const QString& path, bool readOnlyAllowed, DmApplication* application,
                                   kestTavrinDocument& document);

private:
    // Opens the reader's document for the work and closes it after; a failed
    // open or a throw of the component gives false.
    template <typename Work> bool WithDocument(bool readOnlyAllowed, Work&& work);
    bool ReadyForDocument() const { return IsFileSet() && !GetFilePath().isEmpty(); }
    QString FileName(const QString& name) const { return DocumentPropertyName(&m_map, name); }
    // The document's custom property names, fetched once per file; the
    // index of them is made when a value is first looked up by name.
    const QStringList& CachedNames(DmDocument& document);
    // The value of a vault or standard name: its mapped property first, then
    // the property of the name itself.
    QString MappedPropertyValue(DmDocument& document, const QString& name);
    bool IsLinkedProperty(DmDocument& document, const QString& name);
    // Opens the document and gets the named configuration: false when the
    // document does not open, a null configuration when it has none of that name.
    bool OpenConfiguration(const QString& name, bool readOnlyAllowed, kestTavrinDocument& document,
                           std::unique_ptr<DmConfiguration>& configuration);
    bool CollectComponents(DmConfiguration& configuration, const QString& name, kestConfigEntry* entry,
                           QList<std::shared_ptr<kestTavrinConfigReferences>>* references);

    MorvanePropToCustPropMap m_map;
    DmApplication* m_pApplication = nullptr;
    kestNoCaseIndex m_docNameIndex;
};
