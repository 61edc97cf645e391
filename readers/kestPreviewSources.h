#pragma once
// The preview sources of local documents that other readers own: the preview
// stream name a CAD configuration reports through the document-manager
// component, the summary-information thumbnail of a compound document, and
// the picture inside a DWG drawing. Each answers "none" here, as when the
// component or the library is absent; the readers that own them override.

#include <QByteArray>
#include <QString>

class kestPreviewSources
{
public:
    virtual ~kestPreviewSources() = default;

    // The name of the configuration's preview stream; empty when the path is no
    // CAD document, the component cannot open it or the configuration is unknown.
    virtual QString ConfigurationPreviewStream(const QString& path, const QString& configuration)
    {
        Q_UNUSED(path);
        Q_UNUSED(configuration);
        return QString();
    }

    // The metafile bits of the document's clipboard-format thumbnail; empty when
    // it has none, has another form or the document does not open.
    virtual QByteArray ReadThumbnailMetafile(const QString& path)
    {
        Q_UNUSED(path);
        return QByteArray();
    }

    // The preview picture of a drawing that is no compound document, as a packed
    // DIB; empty when none was found.
    virtual QByteArray ReadDwgPreview(const QString& path)
    {
        Q_UNUSED(path);
        return QByteArray();
    }
};
