/*
 * Draws small preview pictures for test vault documents and seeds the state's documents with them.
 * Canvas plots 24-bit pixels as clipped dots, lines and circles and packs them into a bottom-up
 * bitmap with a 40-byte header. MetafileWriter collects records made of 16-bit words, and Metafile
 * puts a nine-word header in front of them. SubjectOf picks a drawing from a file extension,
 * DrawingDib draws it, and Document wraps one preview into a document whose revisions all share
 * it. Demo first fills the empty previews of existing CAD documents, then adds two documents, one
 * carrying a bitmap and one a metafile.
 */
#include "testvault/TestVaultPreviewSeed.h"

#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A COLORREF holds blue in its high byte, red in its low one.
quint32 colorRef(quint32 rgb)
{
    // For example, kInk 0x1F3A68 becomes 0x683A1F.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Keeps the records' bytes and the length of the longest record, which Metafile writes into its
// header.
struct MetafileWriter
{
    TestVaultWriter records;
    quint32 largest = 0;

    void record(quint16 function, std::initializer_list<quint16> params)
    {
        // A length counts 16-bit words: two for the 32-bit length itself, one for the function and
        // one for each parameter, so a brush record is 3 + 4 = 7 words.
        const quint32 words = 3 + quint32(params.size());
        records.Int(qint32(words));
        records.Word(function);
        for (quint16 p : params)
            records.Word(p);
        largest = std::max(largest, words);
    }
    void brush(quint32 rgb)
    {
        const quint32 ref = colorRef(rgb);
        // The colour reference goes in as two words, low word first, between a leading and a
        // trailing zero.
        record(0x02FC, {0, quint16(ref & 0xFFFF), quint16(ref >> 16), 0});
    }
};

// Pixels of 24 bits, top row first, for a few lines and circles.
class Canvas
{
public:
    Canvas(int width, int height, quint32 background = 0xFFFFFF)
        : m_width(width), m_height(height), m_pixels(std::size_t(width * height), background)
    {
    }

    void Dot(int x, int y, quint32 rgb)
    {
        // Points off the canvas are dropped, so shapes may run past the edges without harm.
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[std::size_t(y * m_width + x)] = rgb;
    }
    void Line(int x0, int y0, int x1, int y1, quint32 rgb)
    {
        // Integer line stepping driven by an error term. For (0,0) to (3,1), error starts at 2 and
        // the dots fall on (0,0), (1,0), (2,1) and (3,1); both ends are always drawn.
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Dot(x0, y0, rgb);
            if (x0 == x1 && y0 == y1)
                return;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void Rect(int left, int top, int right, int bottom, quint32 rgb)
    {
        Line(left, top, right, top, rgb);
        Line(right, top, right, bottom, rgb);
        Line(right, bottom, left, bottom, rgb);
        Line(left, bottom, left, top, rgb);
    }
    void Circle(int cx, int cy, int r, quint32 rgb)
    {
        // Midpoint circle: each step plots eight mirrored points and moves y out by one. The sign
        // of error decides whether x also moves in. Points on the diagonals are plotted twice,
        // which changes nothing.
        int x = r, y = 0, error = 1 - r;
        while (x >= y) {
            for (const auto& [px, py] :
                 {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
                Dot(cx + px, cy + py, rgb);
            ++y;
            if (error < 0) {
                error += 2 * y + 1;
            } else {
                --x;
                error += 2 * (y - x) + 1;
            }
        }
    }
    QByteArray PackedDib() const
    {
        // Each row is padded to a multiple of four bytes: width 121 gives 363 bytes, rounded up to
        // 364.
        const int stride = (m_width * 3 + 3) & ~3;
        TestVaultWriter dib;
        // The 40-byte header holds its size, width and a positive height, one plane, 24 bits, a
        // zero, the image size, then four zero fields.
        for (qint32 v : {40, m_width, m_height})
            dib.Int(v);
        dib.Word(1);
        dib.Word(24);
        dib.Int(0);
        dib.Int(stride * m_height);
        for (int i = 0; i < 4; ++i)
            dib.Int(0);
        // A positive height means the last row is stored first. Each pixel is written low byte
        // first, which puts the stored 0xRRGGBB value in blue, green, red order.
        for (int y = m_height - 1; y >= 0; --y) {
            for (int x = 0; x < m_width; ++x) {
                const quint32 c = m_pixels[std::size_t(y * m_width + x)];
                dib.Byte(quint8(c));
                dib.Byte(quint8(c >> 8));
                dib.Byte(quint8(c >> 16));
            }
            dib.Raw(QByteArray(stride - m_width * 3, '\0'));
        }
        return dib.Bytes();
    }

private:
    int m_width;
    int m_height;
    std::vector<quint32> m_pixels;
};

constexpr quint32 kInk = 0x1F3A68;

// A flange seen from the front: rim, bore and four bolt holes.
void flange(Canvas& c, int cx, int cy, int r)
{
    c.Circle(cx, cy, r, kInk);
    c.Circle(cx, cy, r / 3, kInk);
    // Four bolt holes sit two thirds of the way out, each with a radius of r/8 but never less than
    // 2.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        c.Circle(cx + dx * r * 2 / 3, cy + dy * r * 2 / 3, std::max(r / 8, 2), kInk);
}

} // namespace

TestVaultPreviewSeed::Subject TestVaultPreviewSeed::SubjectOf(const QString& name)
{
    // The extension is the text after the last dot. A name with no dot is taken whole, so it falls
    // through to Part unless the whole name is one of the listed extensions.
    const QString extension = name.section(QLatin1Char('.'), -1).toLower();
    if (extension == QLatin1String("tvrasm") || extension == QLatin1String("asm"))
        return Subject::Assembly;
    if (extension == QLatin1String("tvrdrw") || extension == QLatin1String("drw"))
        return Subject::Sheet;
    return Subject::Part;
}

QByteArray TestVaultPreviewSeed::DrawingDib(Subject subject, int width, int height)
{
    Canvas c(width, height);
    // The margin is a twentieth of the width but at least 2: 6 for a width of 120.
    const int m = std::max(width / 20, 2);
    switch (subject) {
    case Subject::Part:
        // At 120 by 90 the rim radius is 45 - 6 = 39.
        flange(c, width / 2, height / 2, std::min(width, height) / 2 - m);
        break;
    case Subject::Assembly: {
        // Two flanges side on, bolted to a shaft through both.
        const int r = height / 2 - m;
        c.Rect(m, height / 2 - r, m + width / 8, height / 2 + r, kInk);
        c.Rect(width - m - width / 8, height / 2 - r, width - m, height / 2 + r, kInk);
        c.Rect(m / 2, height / 2 - r / 5, width - m / 2, height / 2 + r / 5, kInk);
        c.Line(width / 2, m, width / 2, height - m, kInk);
        break;
    }
    case Subject::Sheet: {
        // The sheet's frame, its title block, a front view and a side view.
        c.Rect(m / 2, m / 2, width - 1 - m / 2, height - 1 - m / 2, kInk);
        c.Rect(width * 5 / 8, height * 3 / 4, width - 1 - m / 2, height - 1 - m / 2, kInk);
        c.Line(width * 5 / 8, height * 7 / 8, width - 1 - m / 2, height * 7 / 8, kInk);
        // The view size fits both halves: at 120 by 90 it is min(24, 27) = 24.
        const int r = std::min(width / 5, height * 3 / 10);
        flange(c, width / 4 + m / 2, height * 2 / 5, r);
        c.Rect(width / 2 + m, height * 2 / 5 - r, width / 2 + m + r / 3, height * 2 / 5 + r, kInk);
        break;
    }
    }
    return c.PackedDib();
}

QByteArray TestVaultPreviewSeed::PackedDib(int width, int height, quint32 rgb, quint32 frameRgb)
{
    Canvas c(width, height, rgb);
    // Two nested rectangles give a frame two pixels thick around the background colour.
    for (int i = 0; i < 2; ++i)
        c.Rect(i, i, width - 1 - i, height - 1 - i, frameRgb);
    return c.PackedDib();
}

QByteArray TestVaultPreviewSeed::Metafile(int width, int height, quint32 fillRgb, quint32 ellipseRgb)
{
    MetafileWriter w;
    w.record(0x020B, {0, 0});
    w.record(0x020C, {quint16(height), quint16(width)});
    w.brush(fillRgb);
    w.record(0x012D, {0});
    // Values run with the height first in each pair: at 400 by 300 this gives 225, 300, 75, 100,
    // and the next shape gets 187, 250, 112, 150. Sizes above 65535 wrap in quint16.
    w.record(0x041B,
             {quint16(height * 3 / 4), quint16(width * 3 / 4), quint16(height / 4), quint16(width / 4)});
    w.brush(ellipseRgb);
    w.record(0x012D, {1});
    w.record(0x0418, {quint16(height * 5 / 8), quint16(width * 5 / 8), quint16(height * 3 / 8),
                      quint16(width * 3 / 8)});
    // The last record has function 0 and no parameters, so it is three words long.
    w.record(0x0000, {});

    TestVaultWriter bits;
    bits.Word(1);
    bits.Word(9);
    bits.Word(0x0300);
    // The total length in words is the header's nine plus half of the records' size.
    bits.Int(qint32(9 + w.records.Size() / 2));
    bits.Word(2);
    // largest comes from record(), so it covers every record written above, including the last
    // one.
    bits.Int(qint32(w.largest));
    bits.Word(0);
    bits.Raw(w.records.Bytes());
    return bits.Bytes();
}

TestVaultDocument TestVaultPreviewSeed::Document(const QString& name, const QString& project,
                                                 const QStringList& revisions, const QStringList& obsolete,
                                                 const QStringList& configurations, qint32 previewKind,
                                                 const QByteArray& preview)
{
    TestVaultDocument document;
    document.Name = name;
    document.Project = project;
    document.ItemType = 3;
    document.Revisions.reserve(revisions.size());
    for (const QString& revisionName : revisions) {
        TestVaultRevision revision;
        revision.Record.Rev = revisionName;
        // Obsolete is matched by revision name, so a repeated name gets the same flag each time.
        revision.Record.Obsolete = obsolete.contains(revisionName) ? 1 : 0;
        for (const QString& configName : configurations) {
            TestVaultConfig config;
            config.Name = configName;
            revision.Record.Configs.push_back(config);
        }
        revision.ModifiedDateTime = QStringLiteral("11/02/2026 09:30:00");
        revision.PreviewType = previewKind;
        // Every revision gets the same configuration names, time and preview bytes.
        revision.Preview = preview;
        document.Revisions.append(revision);
    }
    return document;
}

void TestVaultPreviewSeed::Demo(TestVaultState& state)
{
    // Every CAD document of the demo shows a picture in the preview.
    state.Documents().Update([](QList<TestVaultDocument>& all) {
        // Only names with a CAD extension are changed. The lambda's 0 is handed back through
        // Update.
        for (TestVaultDocument& document : all) {
            const QString extension = document.Name.section(QLatin1Char('.'), -1).toLower();
            static const QStringList cad = {QStringLiteral("tvrprt"), QStringLiteral("tvrasm"),
                                            QStringLiteral("tvrdrw"), QStringLiteral("prt"),
                                            QStringLiteral("asm"),    QStringLiteral("drw")};
            if (!cad.contains(extension))
                continue;
            // The picture is drawn once per document and shared by all its revisions.
            const QByteArray picture = DrawingDib(SubjectOf(document.Name));
            for (TestVaultRevision& revision : document.Revisions) {
                // A revision that already has a preview keeps it and its type.
                if (!revision.Preview.isEmpty())
                    continue;
                revision.PreviewType = kPackedDib;
                revision.Preview = picture;
            }
        }
        return 0;
    });
    // These are added after the Update pass, so that pass never sees them; their previews are
    // non-empty in any case. The flange has revisions A to C with A obsolete and a 120 by 90
    // bitmap; the layout gets a 400 by 300 metafile.
    state.Documents().AddDocument(Document(QStringLiteral("flange.tvrprt"), QStringLiteral("Pump"),
                                           {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                           {QStringLiteral("A")},
                                           {QStringLiteral("Default"), QStringLiteral("Large")}, kPackedDib,
                                           PackedDib(120, 90, 0x4682B4, 0x203040)));
    state.Documents().AddDocument(Document(QStringLiteral("pump-layout.tvrdrw"), QStringLiteral("Pump"),
                                           {QStringLiteral("A"), QStringLiteral("B")}, {},
                                           {QStringLiteral("Sheet1")}, kMetafileBits,
                                           Metafile(400, 300, 0xE0C060, 0x3070C0)));
}
