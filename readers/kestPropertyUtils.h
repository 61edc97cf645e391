#pragma once
// The common base of the document property readers (CAD, OLE, DWG). A reader
// is bound to one document at a time and to the vault's property-name list;
// values travel as a list parallel to that list (entry i belongs to vault
// name i). The base keeps the names, the current file and the values, and
// spreads the properties of a vault document record over the names; every
// document access belongs to the derived readers, which answer false here.

#include "model/kestQvOleMappingInfo.h"

#include <QString>
#include <QStringList>

class kestDocumentInfo2;
class kestPropertyInfo;

class kestPropertyUtils
{
public:
    enum ReaderKind
    {
        CadReader = 0,
        DwgReader = 1,
        OleReader = 2,
        BaseReader = 4,
    };

    kestPropertyUtils() = default;
    // The list stays the caller's; it is never copied or freed here.
    explicit kestPropertyUtils(const QStringList* propertyNames) : m_pPropertyNames(propertyNames) {}
    virtual ~kestPropertyUtils() = default;
    kestPropertyUtils(const kestPropertyUtils&) = delete;
    kestPropertyUtils& operator=(const kestPropertyUtils&) = delete;

    virtual bool HasProperty(const QString& name);
    virtual bool GetPropertyValues(QStringList* values);
    virtual bool WritePropertiesWithStatus(const QString& number, const QString& description,
                                           const QString& revision, const QString& project,
                                           const QString& author, const QString& status,
                                           const QStringList* values);
    virtual bool WriteProperties(const QString& number, const QString& description, const QString& revision,
                                 const QString& project, const QString& author, const QStringList* values);
    virtual bool GetValuesFromDocumentInfo(QStringList* values, kestDocumentInfo2* document);
    virtual bool GetValuesFromPropertyInfo(QStringList* values, kestPropertyInfo* properties);
    virtual bool GetPropertyValue(const QString& name, QString* value);
    virtual void SetFile(const QString& path);
    virtual void SetPropertyNames(const QStringList* propertyNames);
    virtual bool GetAllProperties(QStringList* names, QStringList* values);

    int GetReaderKind() const { return m_nReaderKind; }
    QString GetFilePath() const { return m_strFilePath; }
    bool IsFileSet() const { return m_bFileSet; }
    bool IsLoaded() const { return m_bLoaded; }
    const QStringList* GetPropertyNames() const { return m_pPropertyNames; }

    // False for an empty name or no map; else whether the map holds the name
    // (exact comparison). An empty mapped name counts as no mapping for callers.
    static bool LookupMappedName(const MorvanePropToCustPropMap* map, const QString& name, QString& mapped);
    // The document property that stands for a vault or standard name: its
    // non-empty mapped name, else the name itself.
    static QString DocumentPropertyName(const MorvanePropToCustPropMap* map, const QString& name);

    // A standard name (without regard to case) gives its standard value, any
    // other name the value of the first vault name equal to it; always true.
    bool GetStandardValue(const QString& name, QString& value) const;
    // Empties the standard values and every stored vault value (the list
    // keeps its length).
    void ClearValues();

    // Two paths name one file when they are equal, or both exist and resolve
    // to the same canonical file. On this system letter case tells files apart.
    static bool IsSameFile(const QString& first, const QString& second);

protected:
    // Stores the value at the name's index, growing the list with empty entries.
    void SetVaultValue(qsizetype index, const QString& value);
    void SetLoaded(bool loaded) { m_bLoaded = loaded; }
    void ClearFileSet() { m_bFileSet = false; }
    // The first vault name equal to the text without regard to case; -1 for none.
    qsizetype FindVaultName(const QString& name) const;

    int m_nReaderKind = BaseReader;
    const QStringList* m_pPropertyNames = nullptr;
    bool m_bFileSet = false;
    bool m_bLoaded = false;
    QStringList m_DocPropertyNames;
    bool m_bNamesCached = false;
    QString m_strDescription;
    QString m_strRevision;
    QString m_strNumber;
    QString m_strStatus;
    QStringList m_VaultValues;
    QString m_strFilePath;
};
