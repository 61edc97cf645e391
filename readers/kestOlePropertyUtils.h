#pragma once
// The property reader for OLE compound documents: vault and standard values
// live in the document's user-defined property set, under the names the
// reader's copy of the vault-to-custom property map gives them, and a
// check-in date stamp beside them. The document is opened and closed inside
// every operation, for reading or for writing as the operation needs, so
// none stays locked between calls.

#include "readers/kestPropertyUtils.h"
#include "readers/kestStorageFile.h"

class kestPropertyInfo;

class kestOlePropertyUtils : public kestPropertyUtils
{
public:
    kestOlePropertyUtils(const MorvanePropToCustPropMap* map, const QStringList* propertyNames);
    explicit kestOlePropertyUtils(const MorvanePropToCustPropMap* map);
    ~kestOlePropertyUtils() override;

    bool HasProperty(const QString& name) override;
    bool GetPropertyValues(QStringList* values) override;
    bool WritePropertiesWithStatus(const QString& number, const QString& description, const QString& revision,
                                   const QString& project, const QString& author, const QString& status,
                                   const QStringList* values) override;
    bool WriteProperties(const QString& number, const QString& description, const QString& revision,
                         const QString& project, const QString& author, const QStringList* values) override;
    bool GetPropertyValue(const QString& name, QString* value) override;
    // A missing file or one that is no compound document is refused, and the
    // reader forgets its previous document, so nothing lands in the wrong file.
    void SetFile(const QString& path) override;
    bool GetAllProperties(QStringList* names, QStringList* values) override;

    // The stamp holds the whole 64-bit time as decimal text.
    virtual bool WriteCheckInDate(qint64 time);
    virtual bool ReadCheckInDate(qint64& time);

    // The document's own custom properties with their texts: neither the
    // standard names, nor the names left out, nor the mapped names of the
    // standard and vault names; a name repeated right after itself once.
    bool ReadPropertyInfo(kestPropertyInfo* list, const QStringList* leaveOut);

    static const QString& CheckInDateName();
    static const QStringList& StandardNames();

private:
    bool LoadProperties();
    bool FindDocumentProperty(const QString& name);
    bool Write(const QString& number, const QString& description, const QString& revision,
               const QString& project, const QString& author, const QString* status,
               const QStringList* values);
    QString DocumentName(const QString& name) const { return DocumentPropertyName(&m_map, name); }
    // The text of a document property, trimmed; empty when it is missing.
    QString ReadTrimmed(const QString& name);
    bool OpenForReading();
    bool OpenForWriting();

    MorvanePropToCustPropMap m_map;
    kestStorageFile m_storage;
};
