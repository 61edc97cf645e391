#pragma once
// Property-set streams spelled byte by byte from the stream layout, and a
// small builder of compound documents for the reader tests.

#include "platform/CompoundDocument.h"

#include <QByteArray>
#include <QString>

namespace PropertySetBytes {

// "\005DocumentSummaryInformation": an empty first section, then the
// user-defined set with code page 1252, a dictionary and three properties:
// "Number" LPSTR "Café" (1252), "Owner" LPWSTR "Zoë", "Count" I4 42.
inline QByteArray DocumentSummary()
{
    return QByteArray::fromHex(
        // header: byte order, version 0, system, class id, two sections
        "feff0000 06000200 00000000000000000000000000000000 02000000"
        // section 1: FMTID_DocSummaryInformation at 0x44
        "02d5cdd59c2e1b10939708002b2cf9ae 44000000"
        // section 2: FMTID_UserDefinedProperties at 0x4c
        "05d5cdd59c2e1b10939708002b2cf9ae 4c000000"
        // section 1: size 8, no properties
        "08000000 00000000"
        // section 2: size 144, five properties; ids and offsets
        "90000000 05000000"
        "01000000 30000000  00000000 38000000  02000000 68000000"
        "03000000 78000000  04000000 88000000"
        // id 1 code page: VT_I2 1252
        "02000000 e4040000"
        // id 0 dictionary: three entries, narrow names with terminators, padded
        "03000000"
        "02000000 07000000 4e756d62657200"
        "03000000 06000000 4f776e657200"
        "04000000 06000000 436f756e7400"
        "00"
        // id 2: VT_LPSTR, 5 bytes "Caf\xe9" and terminator, padded
        "1e000000 05000000 436166e9 00000000"
        // id 3: VT_LPWSTR, 4 characters "Zo\xeb" and terminator
        "1f000000 04000000 5a006f00eb000000"
        // id 4: VT_I4 42
        "03000000 2a000000");
}

// The metafile bits inside the thumbnail below.
inline QByteArray ThumbnailBits()
{
    return QByteArray::fromHex("aabbccddeeff1122");
}

// "\005SummaryInformation": code page 1252, creation time (id 12)
// 2020-01-01 00:00:00 UTC, and a CF_METAFILEPICT thumbnail (id 17).
inline QByteArray Summary()
{
    return QByteArray::fromHex("feff0000 06000200 00000000000000000000000000000000 01000000"
                               // FMTID_SummaryInformation at 0x30
                               "e0859ff2f94f6810ab9108002b27b3d9 30000000"
                               // size 84, three properties
                               "54000000 03000000"
                               "01000000 20000000  0c000000 28000000  11000000 34000000"
                               "02000000 e4040000"
                               // VT_FILETIME
                               "40000000 00000569 36c0d501"
                               // VT_CF: size 24, format -1, CF_METAFILEPICT, picture header, bits
                               "47000000 18000000 ffffffff 03000000 0800 6400 6400 0000"
                               "aabbccddeeff1122");
}

inline constexpr qint64 SummaryCreationTime = 1577836800;

// Class ids the builders give the root and the "Contents" storage.
inline QByteArray RootClassId()
{
    return QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
}
inline QByteArray ContentsClassId()
{
    return QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
}

// A compound document with the given property-set streams (an empty one is
// left out), a "Contents/pxModel" stream, a root "Preview" stream and the
// two class ids.
inline bool WriteDocument(const QString& path, const QByteArray& documentSummary, const QByteArray& summary)
{
    CompoundDocument document;
    if (FAILED(document.Create(path)))
        return false;
    if (!documentSummary.isEmpty())
        document.WriteStream({QStringLiteral("\005DocumentSummaryInformation")}, documentSummary);
    if (!summary.isEmpty())
        document.WriteStream({QStringLiteral("\005SummaryInformation")}, summary);
    document.WriteStream({QStringLiteral("Contents"), QStringLiteral("pxModel")}, QByteArray("model bytes"));
    document.WriteStream({QStringLiteral("Preview")}, QByteArray(3000, 'p'));
    document.SetClassId({}, RootClassId());
    document.SetClassId({QStringLiteral("Contents")}, ContentsClassId());
    return SUCCEEDED(document.Commit());
}

} // namespace PropertySetBytes
