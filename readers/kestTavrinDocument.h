#pragma once
// What every CAD reader does with the document-manager component: open a
// document, ask a property's value, write a text property, and keep no
// document open past the call that opened it.

#include "platform/DocumentManager.h"

#include <QString>
#include <QStringList>
#include <memory>

// A document opened through the component; closed when it goes.
class kestTavrinDocument
{
public:
    kestTavrinDocument() = default;
    ~kestTavrinDocument() { Close(); }
    kestTavrinDocument(const kestTavrinDocument&) = delete;
    kestTavrinDocument& operator=(const kestTavrinDocument&) = delete;

    // The file must exist, its kind be known from its name and an application
    // be given; the component must answer S_OK with error 0 and a document.
    // A throw of the component counts as a failure.
    bool Open(const QString& path, bool readOnlyAllowed, DmApplication* application);
    void Close();
    DmDocument* operator->() const { return m_document.get(); }
    DmDocument* get() const { return m_document.get(); }
    explicit operator bool() const { return bool(m_document); }

private:
    std::unique_ptr<DmDocument> m_document;
};

// The value through the extended query when offered, repeated through the base
// query when that fails. The link text is empty without the extended query.
bool QueryCustomProperty(DmApplication* application, DmCustomProperties& properties, const QString& name,
                         int& type, QString& value, QString* link = nullptr);
// Adds the property as the given type; when the add fails or reports that the
// property exists, sets its value instead. True when either call succeeded.
bool WriteCustomProperty(DmCustomProperties& properties, const QString& name, const QString& value,
                         int type = dmTypeText);
// The names of a string list the component returned; empty on failure.
QStringList CustomPropertyNames(DmCustomProperties& properties, bool* ok = nullptr);
// Saves; true when the call succeeds with error 0.
bool SaveDocument(DmDocument& document);
