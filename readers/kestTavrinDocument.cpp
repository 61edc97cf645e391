/*
 * Opens and closes documents through the document-manager component for the CAD readers, and wraps
 * its custom-property calls: a read that prefers the extended query, a write that adds before it
 * sets, a name listing and a save. Each helper turns the component's HRESULT and error outputs
 * into a plain true or false. Exceptions are left to the caller, except in Open and Close, which
 * catch them.
 */
#include "readers/kestTavrinDocument.h"

#include "model/kestDocumentKind.h"
#include "readers/kestVariantConversion.h"

#include <QFileInfo>

bool kestTavrinDocument::Open(const QString& path, bool readOnlyAllowed, DmApplication* application)
{
    // Any document held from an earlier Open is released first, so a failed Open leaves the object
    // empty instead of holding the old document.
    Close();
    int kind = 0;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !GetQvDocumentKind(path, kind) || !application)
        return false;
    try {
        int error = 0;
        std::unique_ptr<DmDocument> document;
        if (FAILED(application->OpenDocument(path, kind, readOnlyAllowed, error, document)) || error != 0 ||
            !document)
            return false;
        m_document = std::move(document);
        return true;
    } catch (const DmException&) {
        return false;
    }
}

void kestTavrinDocument::Close()
{
    if (!m_document)
        return;
    // Moved out before the component's Close, so the object already counts as closed if that call
    // throws.
    std::unique_ptr<DmDocument> document = std::move(m_document);
    try {
        document->Close();
    } catch (const DmException&) {
        // Closing a document the component has given up on: it is released all the same.
    }
}

bool QueryCustomProperty(DmApplication* application, DmCustomProperties& properties, const QString& name,
                         int& type, QString& value, QString* link)
{
    QString linkText;
    if (application && application->Offers(DmCapability::ExtendedValueQuery) &&
        SUCCEEDED(properties.GetCustomProperty2(name, type, linkText, value))) {
        if (link)
            *link = linkText;
        return true;
    }
    // The link text comes only from the extended query; the fallback clears it so a caller never
    // keeps a link from an earlier call.
    if (link)
        link->clear();
    return SUCCEEDED(properties.GetCustomProperty(name, type, value));
}

bool WriteCustomProperty(DmCustomProperties& properties, const QString& name, const QString& value, int type)
{
    bool added = false;
    const HRESULT result = properties.AddCustomProperty(name, type, value, added);
    if (SUCCEEDED(result) && added)
        return true;
    return SUCCEEDED(properties.SetCustomProperty(name, value));
}

QStringList CustomPropertyNames(DmCustomProperties& properties, bool* ok)
{
    VARIANT names;
    QStringList list;
    const bool fetched = SUCCEEDED(properties.GetCustomPropertyNames(names));
    if (fetched)
        ReadStringArrayFromVariant(names, list);
    if (ok)
        *ok = fetched;
    return list;
}

bool SaveDocument(DmDocument& document)
{
    int error = 0;
    return SUCCEEDED(document.Save(error)) && error == 0;
}
