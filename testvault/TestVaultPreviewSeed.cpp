#include "testvault/TestVaultPreviewSeed.h"

#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>

namespace {

// A COLORREF holds blue in its high byte, red in its low one.
quint32 colorRef(quint32 rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct MetafileWriter
{
    TestVaultWriter records;
    quint32 largest = 0;

    void record(quint16 function, std::initializer_list<quint16> params)
    {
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
        record(0x02FC, {0, quint16(ref & 0xFFFF), quint16(ref >> 16), 0});
    }
};

} // namespace

QByteArray TestVaultPreviewSeed::PackedDib(int width, int height, quint32 rgb, quint32 frameRgb)
{
    const int stride = (width * 3 + 3) & ~3;
    TestVaultWriter dib;
    dib.Int(40);
    dib.Int(width);
    dib.Int(height);
    dib.Word(1);
    dib.Word(24);
    dib.Int(0);
    dib.Int(stride * height);
    for (int i = 0; i < 4; ++i)
        dib.Int(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const quint32 c = frame ? frameRgb : rgb;
            dib.Byte(quint8(c));
            dib.Byte(quint8(c >> 8));
            dib.Byte(quint8(c >> 16));
        }
        dib.Raw(QByteArray(stride - width * 3, '\0'));
    }
    return dib.Bytes();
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

    TestVaultWriter bits;
    bits.Word(1);
    bits.Word(9);
    bits.Word(0x0300);
    bits.Int(qint32(9 + w.records.Size() / 2));
    bits.Word(2);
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
