#pragma once
// Reads the preview picture a local document carries and hands it over in one
// of the preview forms. The sources are tried in a fixed order. For a named
// configuration: its PNG preview stream, then its preview stream. Without one:
// the compound document's root stream "PreviewPNG", its stream "Preview", then
// its thumbnail. A file that is no compound document: the DWG picture.

#include "protocol/kestPreviewInfo.h"
#include "readers/kestPreviewSources.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class kestPreviewWindow;

class kestDocumentPreview
{
public:
    // A preview stream larger than this is no preview; it is not read.
    static constexpr qint64 kMaxStreamBytes = qint64(64) << 20;

    // What a reader found. The kind says which member holds it: 1 and 2 the
    // buffer (a packed DIB, metafile bits), 3 the decoded bitmap.
    struct Raw
    {
        int kind = 0;
        QByteArray buffer;
        QImage bitmap;
    };

    // Without sources the program's own answer: the document-manager
    // component, the thumbnail and the DWG picture.
    explicit kestDocumentPreview(kestPreviewSources* sources = nullptr);

    // A decoded PNG arrives as a packed 24-bit DIB (kind 1) when a window is
    // given, else as a bitmap (kind 3).
    Raw ReadDocumentPreview(const QString& path, const QString& configuration,
                            const kestPreviewWindow* window) const;

    // Reads the preview and puts it into the holder, drawn for width x height at
    // (margin, margin): kind 1 with a bitmap, or kind 2 with a metafile. False,
    // with the holder's kind 0, when there is no preview or it does not draw.
    bool LoadFilePreview(const QString& path, const QString& configuration, kestPreviewWindow* window,
                         kestPreviewInfo& info, int width, int height, int margin) const;

    // The preview as bytes, without decoding: a PNG stream or a picture file
    // arrives as kind 3 with its encoded bytes. The kind of a path that is no
    // CAD document comes from the extension of name: "dwg" reads the drawing's
    // picture, "bmp", "gif", "jpg" and "png" the whole file (up to the
    // preview size limit), anything else nothing.
    Raw ReadPreviewBytes(const QString& name, const QString& path, const QString& configuration) const;

    // The metafile bits of the document's thumbnail; the byte count, 0 for none.
    int ReadThumbnailMetafile(const QString& path, QByteArray& buffer) const;

    // True when the path opens as a compound document.
    static bool IsStorageDocument(const QString& path);

private:
    kestPreviewSources* m_sources;
};

// The preview of a local document through the program's own sources, as the
// popup preview asks for it: the document-manager component, the compound
// document's streams and thumbnail, and the DWG picture.
bool LoadFilePreview(const QString& path, const QString& configuration, kestPreviewWindow* window,
                     kestPreviewInfo& info, int width, int height, int margin);
