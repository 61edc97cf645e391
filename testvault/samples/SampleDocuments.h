#pragma once
// The sample documents of the run script, for trying the bulk load against
// the demo vault: CAD parts, an assembly that uses them and a drawing of it
// (compound documents whose document-manager stream lists their references
// and whose preview stream holds a line drawing of them), a DXF drawing with
// a title block and a text note.

#include "platform/CompoundDocumentManager.h"
#include "platform/WholeFile.h"
#include "testvault/TestVaultPreviewSeed.h"

#include <QtEndian>

#include <QDir>
#include <QList>
#include <QStringList>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <utility>

namespace SampleDocuments {

// The run's own files, no copies kept for a user: each is written whole
// (a full disk leaves no half sample behind) and nothing is noted in the
// user's state folder, which may be refused or go with the run.
inline bool WriteText(const QString& path, const QByteArray& bytes)
{
    return SaveOwnFile(path, bytes);
}

// A compound document of these streams at its root, built in memory.
inline QByteArray CompoundBytes(const QList<std::pair<QString, QByteArray>>& streams)
{
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    bool written = root != nullptr;
    for (const auto& [name, bytes] : streams) {
        GsfOutput* stream = written ? gsf_outfile_new_child(root, name.toUtf8().constData(), FALSE) : nullptr;
        written = stream &&
                  gsf_output_write(stream, size_t(bytes.size()),
                                   reinterpret_cast<const guint8*>(bytes.constData())) &&
                  gsf_output_close(stream);
        if (stream)
            g_object_unref(stream);
    }
    if (root) {
        written = gsf_output_close(GSF_OUTPUT(root)) && written;
        g_object_unref(root);
    }
    QByteArray document;
    if (written)
        document =
            QByteArray(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                       qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    return document;
}

inline bool WriteCad(const QString& path, const QStringList& references)
{
    DocumentManagerData data;
    data.version = 4000;
    for (const QString& reference : references)
        data.references.append({0, reference});
    // The preview stream: the picture's length, then the picture.
    const QByteArray picture = TestVaultPreviewSeed::DrawingDib(TestVaultPreviewSeed::SubjectOf(path));
    QByteArray preview(4, '\0');
    qToLittleEndian<qint32>(qint32(picture.size()), preview.data());
    preview += picture;
    const QByteArray document = CompoundBytes(
        {{DocumentManagerData::StreamName(), data.Write()}, {QStringLiteral("Preview"), preview}});
    return !document.isEmpty() && WriteText(path, document);
}

// A drawing whose title block carries a title and a material.
inline QByteArray TitleBlockDxf()
{
    const QStringList pairs = {
        "0", "SECTION", "2", "ENTITIES",
        "0", "INSERT", "8", "0", "2", "TITLE", "66", "1",
        "0", "ATTRIB", "8", "0", "2", "TITLE", "1", "Pump site plan",
        "0", "ATTRIB", "8", "0", "2", "MATERIAL", "1", "Concrete",
        "0", "SEQEND",
        "0", "ENDSEC", "0", "EOF"};
    return (pairs.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The six sample files in their folders below root; false when one cannot
// be written.
inline bool Write(const QString& root)
{
    const QDir base(root);
    const QString pump = base.filePath(QStringLiteral("Pump"));
    const QString drawings = base.filePath(QStringLiteral("Drawings"));
    const QString notes = base.filePath(QStringLiteral("Notes"));
    for (const QString& folder : {pump, drawings, notes})
        if (!QDir().mkpath(folder))
            return false;
    const QString cover = pump + QStringLiteral("/pump cover.tvrprt");
    const QString shaft = pump + QStringLiteral("/drive shaft.tvrprt");
    const QString assembly = pump + QStringLiteral("/pump unit.tvrasm");
    return WriteCad(cover, {}) && WriteCad(shaft, {}) && WriteCad(assembly, {cover, shaft}) &&
           WriteCad(pump + QStringLiteral("/pump unit.tvrdrw"), {assembly}) &&
           WriteText(drawings + QStringLiteral("/site plan.dxf"), TitleBlockDxf()) &&
           WriteText(notes + QStringLiteral("/assembly notes.txt"), "Tighten the cover bolts crosswise.\n");
}

} // namespace SampleDocuments
