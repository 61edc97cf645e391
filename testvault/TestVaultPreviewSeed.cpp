#include "testvault/TestVaultPreviewSeed.h"

#include "testvault/TestVaultState.h"

#include <QtEndian>

namespace {

void word(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void dword(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A COLORREF holds blue in its high byte, red in its low one.
quint32 colorRef(quint32 rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct MetafileWriter
{
    QByteArray records;
    quint32 largest = 0;

    void record(quint16 function, std::initializer_list<quint16> params)
    {
        const quint32 words = 3 + quint32(params.size());
        dword(records, words);
        word(records, function);
        for (quint16 p : params)
            word(records, p);
        largest = std::max(largest, words);
    }
    void brush(quint32 rgb)
    {
        const quint32 ref = colorRef(rgb);
        record(0x02FC, {0, quint16(ref & 0xFFFF), quint16(ref >> 16), 0});
    }
};

} // namespace

QByteArray TestVaultPreviewSeed::PackedDib(int width, int height, quint32 rgb, quint32 frameRgb)
{
    const int stride = (width * 3 + 3) & ~3;
    QByteArray dib;
    dword(dib, 40);
    dword(dib, quint32(width));
    dword(dib, quint32(height));
    word(dib, 1);
    word(dib, 24);
    dword(dib, 0);
    dword(dib, quint32(stride * height));
    for (int i = 0; i < 4; ++i)
        dword(dib, 0);
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const quint32 c = frame ? frameRgb : rgb;
            row.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char((c >> 16) & 0xFF));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        dib.append(row);
    }
    return dib;
}

QByteArray TestVaultPreviewSeed::Metafile(int width, int height, quint32 fillRgb, quint32 ellipseRgb)
{
    MetafileWriter w;
    w.record(0x020B, {0, 0});
    w.record(0x020C, {quint16(height), quint16(width)});
    w.brush(fillRgb);
    w.record(0x012D, {0});
    w.record(0x041B,
             {quint16(height * 3 / 4), quint16(width * 3 / 4), quint16(height / 4), quint16(width / 4)});
    w.brush(ellipseRgb);
    w.record(0x012D, {1});
    w.record(0x0418, {quint16(height * 5 / 8), quint16(width * 5 / 8), quint16(height * 3 / 8),
                      quint16(width * 3 / 8)});
    w.record(0x0000, {});

    QByteArray bits;
    word(bits, 1);
    word(bits, 9);
    word(bits, 0x0300);
    dword(bits, quint32(9 + w.records.size() / 2));
    word(bits, 2);
    dword(bits, w.largest);
    word(bits, 0);
    return bits + w.records;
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
        revision.Record.Obsolete = obsolete.contains(revisionName) ? 1 : 0;
        for (const QString& configName : configurations) {
            TestVaultConfig config;
            config.Name = configName;
            revision.Record.Configs.push_back(config);
        }
        revision.ModifiedDateTime = QStringLiteral("11/02/2026 09:30:00");
        revision.PreviewType = previewKind;
        revision.Preview = preview;
        document.Revisions.append(revision);
    }
    return document;
}

void TestVaultPreviewSeed::Demo(TestVaultState& state)
{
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
