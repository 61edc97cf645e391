#pragma once
// Documents to preview: revisions oldest first, some of them obsolete, each
// with its configurations and a preview picture. The pictures are built here
// byte by byte, a packed DIB (preview kind 1) or the bits of a 16-bit
// metafile (kind 2), so the vault needs nothing of the client's drawing code.

#include "testvault/TestVaultDocuments.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TestVaultState;

class TestVaultPreviewSeed
{
public:
    static constexpr qint32 kPackedDib = 1;
    static constexpr qint32 kMetafileBits = 2;

    // A bottom-up 24-bit DIB of one colour (0xRRGGBB), with a frame in a second.
    static QByteArray PackedDib(int width, int height, quint32 rgb, quint32 frameRgb);
    // A metafile of a window width x height: a filled rectangle and an ellipse.
    static QByteArray Metafile(int width, int height, quint32 fillRgb, quint32 ellipseRgb);

    // What a line drawing shows: a part (a flange with its bolt holes), an
    // assembly (two parts on a shaft) or a drawing sheet (frame, title block
    // and two views of a part).
    enum class Subject
    {
        Part,
        Assembly,
        Sheet
    };
    // A line drawing in dark blue on white as a bottom-up 24-bit packed DIB.
    static QByteArray DrawingDib(Subject subject, int width = 160, int height = 120);
    // The subject a document's name suggests: its extension, short forms too.
    static Subject SubjectOf(const QString& name);

    // A document in project with the revisions in order, those named in
    // obsolete marked so, every revision with the configurations in order
    // and the preview of that kind; each revision was saved, so the summary
    // carries a modified time.
    static TestVaultDocument Document(const QString& name, const QString& project,
                                      const QStringList& revisions, const QStringList& obsolete,
                                      const QStringList& configurations, qint32 previewKind,
                                      const QByteArray& preview);

    // The demo vault's documents with a bitmap and a metafile preview; the
    // demo's other CAD documents get a line drawing as their preview.
    static void Demo(TestVaultState& state);
};
