#pragma once
// The DWG utility library's three calls over DXF drawings, read with dxflib.
//
// Our reading of a drawing: the entities of its ENTITIES section in drawing
// order. Each INSERT is one occurrence of its block, with the ATTRIBs that
// follow it up to its SEQEND as tag -> value. An INSERT with group 67 = 1 lies
// in paper space, else in model space; the space option 1 takes model space,
// 2 paper space, 3 (and anything else) both. External references are the
// blocks whose flags (group 70) carry bit 4; group 1 of the block header
// holds the referenced path, resolved beside the drawing when relative.
// The BLOCKS section gives each block definition with the tags of the ATTDEFs
// it holds; ATTDEFs of the ENTITIES section make the drawing itself a title
// block: its tags are reported under an empty block name with the block flag
// set.
//
// A binary DWG file (it begins with "AC1") is read for nothing here: its
// attributes and references come back empty with success, and its title
// blocks as a failure, since they cannot be read. Any other file that is no
// DXF drawing fails.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One occurrence of a block: a member of the library's record, then the
// attributes from tag to value.
struct DwgBlockAttributes
{
    qint32 member = 0;
    QMap<QString, QString> attributes;
};

struct DwgReference
{
    QString name; // the referenced file's name
    QString path; // resolved beside the drawing
    bool found = false;
};

struct DwgTitleBlock
{
    QString blockName;
    QStringList attributeNames;
};

// Appends one record per occurrence of the block in the chosen space; non-zero on success.
int getAttributesFromDwg(const QString& path, const QString& blockName, int space, int search,
                         QList<DwgBlockAttributes>& records);
// Appends one entry per external reference; non-zero on success.
int getReferencesFromDwg(const QString& path, QList<DwgReference>& references);
// Appends the title blocks a drawing defines: attribute definitions outside
// every block first, as one block without a name, which sets the flag; then
// every named block holding attribute definitions, in file order, with its
// tags in order. 0 for a file that is no readable DXF drawing.
int GetAttributesFromTitleBlock(const QString& path, QList<DwgTitleBlock>& blocks, int* blockFlag);
// The same over a drawing's bytes.
int ReadTitleBlocksFromDxf(const QByteArray& bytes, QList<DwgTitleBlock>& blocks, int* blockFlag);

// A DXF drawing as the three calls read it.
struct DxfDrawing
{
    struct Insert
    {
        QString block;
        bool paperSpace = false;
        QList<QPair<QString, QString>> attributes; // tag, value in drawing order
    };
    struct Block
    {
        QString name;
        int flags = 0;
        QString path;
        QStringList attributeTags; // the attribute definitions it holds, in file order
    };
    QList<Insert> inserts;
    QList<Block> blocks;
    QStringList ownAttributeTags;

    // False when the bytes are no DXF drawing.
    static bool Read(const QString& path, DxfDrawing& drawing);
    static bool Read(const QByteArray& bytes, DxfDrawing& drawing);
    static bool IsBinaryDwg(const QString& path);
};
