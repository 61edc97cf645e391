/*
 * Finds a document's preview picture and passes it on as a Raw of one kind: packed DIB bytes,
 * encoded picture bytes or a decoded image, or thumbnail metafile bits. For a compound document
 * the PNG stream is tried first, then the length-prefixed DIB stream, then, for the document
 * itself, its thumbnail. A named configuration uses the stream name kestPreviewSources gives for
 * it. A file that does not open as a compound document falls back to the DWG preview, and
 * LoadFilePreview turns the Raw into the bitmap or metafile of a kestPreviewInfo.
 */
#include "readers/kestDocumentPreview.h"

#include "platform/CompoundDocument.h"
#include "platform/UserFile.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestPreviewRenderer.h"

#include "model/kestDocumentKind.h"
#include "model/kestPathNames.h"
#include "readers/kestAutocadPreview.h"

#include <QFile>
#include <QtEndian>

namespace {

// A root stream of the document: whether it opened, and its bytes when they
// could be read.
struct Stream
{
    bool opened = false;
    // A stream that exists but could not be read still counts as found: callers then give no
    // picture instead of trying the next source.
    bool read = false;
    QByteArray bytes;
};

Stream ReadStream(const CompoundDocument& storage, const QString& name)
{
    Stream stream;
    if (name.isEmpty() || !storage.HasStream({name}))
        return stream;
    stream.opened = true;
    // kMaxStreamBytes is passed as the limit of the read; when the read gives nothing, read stays
    // false while opened stays true.
    if (auto bytes = storage.ReadStream({name}, kestDocumentPreview::kMaxStreamBytes)) {
        stream.read = true;
        stream.bytes = std::move(*bytes);
    }
    return stream;
}

// A signed 32-bit length, then that many bytes: a packed DIB. A negative
// length or a stream shorter than announced gives no picture.
kestDocumentPreview::Raw LengthPrefixedPicture(const Stream& stream)
{
    kestDocumentPreview::Raw raw;
    if (!stream.read || stream.bytes.size() < 4)
        return raw;
    const qint32 length = qFromLittleEndian<qint32>(stream.bytes.constData());
    // Example: a 10-byte stream allows lengths up to 6; any bytes after the picture are ignored.
    if (length < 0 || length > stream.bytes.size() - 4)
        return raw;
    raw.kind = kestPreviewKind::packedDib;
    raw.buffer = stream.bytes.mid(4, length);
    return raw;
}

kestDocumentPreview::Raw EncodedPicture(const Stream& stream, const kestPreviewWindow* window)
{
    kestDocumentPreview::Raw raw;
    if (!stream.read)
        return raw;
    const QImage bitmap = kestPreviewRenderer::DecodeEncodedPicture(stream.bytes);
    if (bitmap.isNull())
        return raw;
    QByteArray dib;
    // The picture is kept as a DIB when the renderer can make one for the window, else as the
    // decoded image.
    if (kestPreviewRenderer::BitmapToPackedDib(bitmap, window, dib)) {
        raw.kind = kestPreviewKind::packedDib;
        raw.buffer = std::move(dib);
    } else {
        raw.kind = kestPreviewKind::encoded;
        raw.bitmap = bitmap;
    }
    return raw;
}

// After the PNG stream: the length-prefixed stream, then, for the document
// itself, its thumbnail.
kestDocumentPreview::Raw DibOrThumbnail(const CompoundDocument& storage, const QString& dibName,
                                        bool document, kestPreviewSources& sources, const QString& path)
{
    const Stream dib = ReadStream(storage, dibName);
    // An existing DIB stream ends the search even when it holds no valid picture.
    if (dib.opened)
        return LengthPrefixedPicture(dib);
    kestDocumentPreview::Raw raw;
    if (document) {
        raw.buffer = sources.ReadThumbnailMetafile(path);
        if (!raw.buffer.isEmpty())
            raw.kind = kestPreviewKind::metafileBits;
    }
    return raw;
}

} // namespace

kestDocumentPreview::kestDocumentPreview(kestPreviewSources* sources) : m_sources(sources) {}

kestDocumentPreview::Raw kestDocumentPreview::ReadDocumentPreview(const QString& path,
                                                                  const QString& configuration,
                                                                  const kestPreviewWindow* window) const
{
    kestPreviewSources own;
    // Without given sources, a default-built one serves this call only.
    kestPreviewSources& sources = m_sources ? *m_sources : own;

    QString configurationStream;
    QString configurationPngStream;
    if (!configuration.isEmpty()) {
        // When the sources name no stream for the configuration, both names stay empty, no stream
        // is found and the result holds no picture.
        configurationStream = sources.ConfigurationPreviewStream(path, configuration);
        if (!configurationStream.isEmpty())
            configurationPngStream = configurationStream + "PNG";
    }

    Raw raw;
    CompoundDocument storage;
    // An empty path, or a file that does not open as a compound document, is tried as a DWG
    // drawing; an empty buffer leaves the kind unset.
    if (path.isEmpty() || FAILED(storage.Open(path, STGM_READ | STGM_SHARE_DENY_NONE))) {
        raw.buffer = sources.ReadDwgPreview(path);
        if (!raw.buffer.isEmpty())
            raw.kind = kestPreviewKind::packedDib;
        return raw;
    }

    // A named configuration has its own streams; the document's root streams
    // and thumbnail are not its picture.
    const QString pngName = configuration.isEmpty() ? QStringLiteral("PreviewPNG") : configurationPngStream;
    const QString dibName = configuration.isEmpty() ? QStringLiteral("Preview") : configurationStream;
    const Stream png = ReadStream(storage, pngName);
    if (png.opened)
        return EncodedPicture(png, window);
    return DibOrThumbnail(storage, dibName, configuration.isEmpty(), sources, path);
}

bool kestDocumentPreview::LoadFilePreview(const QString& path, const QString& configuration,
                                          kestPreviewWindow* window, kestPreviewInfo& info, int width,
                                          int height, int margin) const
{
    kestPreviewRenderer renderer;
    Raw raw = ReadDocumentPreview(path, configuration, window);
    // The size is taken before the buffer is moved into the renderer.
    if (raw.kind == kestPreviewKind::packedDib && !raw.buffer.isEmpty()) {
        const int size = int(raw.buffer.size());
        if (renderer.DrawPreviewImage(kestPreviewKind::packedDib, std::move(raw.buffer), size, window,
                                      info.m_bitmap, width, height, margin)) {
            info.m_nKind = kestPreviewInfo::kindBitmap;
            return true;
        }
    } else if (raw.kind == kestPreviewKind::metafileBits && !raw.buffer.isEmpty()) {
        info.m_metafile = renderer.SetWinMetaFileBits(raw.buffer);
        if (!info.m_metafile.isEmpty()) {
            info.m_nKind = kestPreviewInfo::kindMetafile;
            return true;
        }
    } else if (raw.kind == kestPreviewKind::encoded && !raw.bitmap.isNull()) {
        // A decoded image is stored as it is; width, height and margin are not applied to it.
        info.m_bitmap = kestPreviewRenderer::FromImage(raw.bitmap);
        info.m_nKind = kestPreviewInfo::kindBitmap;
        return true;
    }
    // Also reached when a DIB or metafile was found but could not be drawn or converted.
    info.m_nKind = kestPreviewInfo::kindNone;
    return false;
}

kestDocumentPreview::Raw kestDocumentPreview::ReadPreviewBytes(const QString& name, const QString& path,
                                                               const QString& configuration) const
{
    kestPreviewSources own;
    kestPreviewSources& sources = m_sources ? *m_sources : own;
    Raw raw;
    int documentKind = 0;
    // A file whose document kind is not known is judged by the extension of name, not of path;
    // other extensions give no picture.
    if (!GetQvDocumentKind(path, documentKind)) {
        const QString extension = ExtensionFromPath(name).toLower();
        if (extension == QLatin1String("dwg")) {
            raw.buffer = sources.ReadDwgPreview(path);
            raw.kind = raw.buffer.isEmpty() ? kestPreviewKind::none : kestPreviewKind::packedDib;
        } else if (extension == QLatin1String("bmp") || extension == QLatin1String("gif") ||
                   extension == QLatin1String("jpg") || extension == QLatin1String("png")) {
            // A picture file larger than any preview is not read into memory.
            QFile file;
            if (OpenUserFile(file, path) && file.size() <= kMaxStreamBytes) {
                raw.buffer = file.readAll();
                // A short read clears the buffer, so a partial file is never passed on.
                if (raw.buffer.size() == file.size())
                    raw.kind = kestPreviewKind::encoded;
                else
                    raw.buffer.clear();
            }
        }
        return raw;
    }

    QString configurationStream;
    if (!configuration.isEmpty())
        configurationStream = sources.ConfigurationPreviewStream(path, configuration);
    CompoundDocument storage;
    // Unlike ReadDocumentPreview, a file that fails to open gives no DWG fallback here.
    if (FAILED(storage.Open(path, STGM_READ | STGM_SHARE_DENY_NONE)))
        return raw;
    // With a configuration but no stream name for it, the PNG name stays empty so no stream can
    // match.
    const QString pngName = configuration.isEmpty()         ? QStringLiteral("PreviewPNG")
                            : configurationStream.isEmpty() ? QString()
                                                            : configurationStream + "PNG";
    const QString dibName = configuration.isEmpty() ? QStringLiteral("Preview") : configurationStream;
    const Stream png = ReadStream(storage, pngName);
    if (png.opened) {
        // PNG bytes are passed on undecoded as encoded data; an unreadable PNG stream gives no
        // picture and no fallback.
        if (png.read) {
            raw.kind = kestPreviewKind::encoded;
            raw.buffer = png.bytes;
        }
        return raw;
    }
    return DibOrThumbnail(storage, dibName, configuration.isEmpty(), sources, path);
}

int kestDocumentPreview::ReadThumbnailMetafile(const QString& path, QByteArray& buffer) const
{
    kestPreviewSources own;
    buffer = (m_sources ? *m_sources : own).ReadThumbnailMetafile(path);
    // The count is the metafile's byte size, 0 when there is no thumbnail.
    return int(buffer.size());
}

bool kestDocumentPreview::IsStorageDocument(const QString& path)
{
    return CompoundDocument::IsStorageFile(path);
}

// Builds a preview without given sources, so each call uses default ones.
bool LoadFilePreview(const QString& path, const QString& configuration, kestPreviewWindow* window,
                     kestPreviewInfo& info, int width, int height, int margin)
{
    return kestDocumentPreview().LoadFilePreview(path, configuration, window, info, width, height, margin);
}
