/*
 * Reads the preview sources of a local document, each call on its own. A CAD configuration's
 * stream name comes from a document-manager instance made by the factory for that call only. The
 * thumbnail is read from the compound document's summary properties, and a DWG picture through the
 * drawing reader.
 */
#include "readers/kestPreviewSources.h"

#include "model/kestDocumentKind.h"
#include "platform/DocumentManager.h"
#include "readers/kestAutocadPreview.h"
#include "readers/kestStorageFile.h"
#include "readers/kestTavrinDocument.h"
#include "readers/kestTavrinGuard.h"

kestPreviewSources::kestPreviewSources(ComponentFactory factory) : m_factory(std::move(factory))
{
    // An empty factory falls back to the program's document manager, so m_factory is never empty
    // after construction.
    if (!m_factory)
        m_factory = [] { return CreateDocumentManager(); };
}

kestPreviewSources::~kestPreviewSources() = default;

QString kestPreviewSources::ConfigurationPreviewStream(const QString& path, const QString& configuration)
{
    int kind = 0;
    // An empty configuration or a path whose kind cannot be told returns early, before any
    // component instance is made.
    if (configuration.isEmpty() || !GetQvDocumentKind(path, kind))
        return QString();
    return GuardComponentCalls(QString(), [&] {
        // An instance of its own for this call, released when it returns.
        const std::unique_ptr<DmApplication> application = m_factory();
        kestTavrinDocument document;
        std::unique_ptr<DmConfigurationManager> manager;
        std::unique_ptr<DmConfiguration> found;
        QString name;
        // The conditions run in order and stop at the first failure, so each later call only ever
        // sees a valid manager or configuration.
        if (!application || !document.Open(path, true, application.get()) ||
            FAILED(document->GetConfigurationManager(manager)) || !manager ||
            FAILED(manager->GetConfigurationByName(configuration, found)) || !found ||
            FAILED(found->GetPreviewStreamName(name)))
            return QString();
        return name;
    });
}

QByteArray kestPreviewSources::ReadThumbnailMetafile(const QString& path)
{
    kestStorageFile storage;
    // Opened for reading and without denying others, so a document open elsewhere can still be
    // read.
    if (!storage.Open(path, STGM_READ | STGM_SHARE_DENY_NONE))
        return QByteArray();
    const QByteArray bits = storage.GetThumbnail();
    storage.Close();
    return bits;
}

QByteArray kestPreviewSources::ReadDwgPreview(const QString& path)
{
    QByteArray buffer;
    int kind = 0;
    // Only the picture bytes are used; the kind the reader reports is dropped.
    kestAutocadPreview().ReadPreviewBitmap(path, buffer, kind);
    return buffer;
}
