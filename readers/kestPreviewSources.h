#pragma once
// The preview sources of local documents that other readers own: the preview
// stream name a CAD configuration reports through the document-manager
// component, the summary-information thumbnail of a compound document, and
// the picture inside a DWG drawing. Tests override them one by one.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class DmApplication;

class kestPreviewSources
{
public:
    // Creates an instance of the component for one call.
    using ComponentFactory = std::function<std::unique_ptr<DmApplication>()>;

    // The program's component by default.
    explicit kestPreviewSources(ComponentFactory factory = {});
    virtual ~kestPreviewSources();

    // The name of the configuration's preview stream; empty when the path is no
    // CAD document, the component cannot open it or the configuration is unknown.
    virtual QString ConfigurationPreviewStream(const QString& path, const QString& configuration);

    // The metafile bits of the document's clipboard-format thumbnail; empty when
    // it has none, has another form or the document does not open.
    virtual QByteArray ReadThumbnailMetafile(const QString& path);

    // The preview picture of a drawing that is no compound document, as a packed
    // DIB; empty when none was found.
    virtual QByteArray ReadDwgPreview(const QString& path);

private:
    ComponentFactory m_factory;
};
