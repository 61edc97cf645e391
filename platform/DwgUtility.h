#pragma once
// The DWG utility library's three calls over DXF drawings, saved as text or
// in the binary form.
//
// Our reading of a drawing: its header's version and code page, every block
// definition of its BLOCKS section with the ATTDEFs and INSERTs it holds, and
// the entities of its ENTITIES section. Each INSERT is one occurrence of its
// block, with the ATTRIBs that follow it up to its SEQEND as tag -> value.
//
// Occurrences are found where the drawing shows them: the ENTITIES section
// (model space and the active layout; group 67 = 1 marks paper space), the
// block of every other layout (*Paper_SpaceN), and, through the inserts of
// those places, inside the blocks they insert, as a title block drawn inside
// a sheet frame is. A block is followed at most once per path and only so
// deep, so a block that inserts itself ends the path instead of the read.
// The space option 1 takes model space, 2 paper space, 3 (and anything else)
// both.
//
// External references are the blocks whose flags (group 70) carry bit 4;
// group 1 of the block header holds the referenced path, resolved beside the
// drawing when relative. Title blocks are the named blocks holding ATTDEFs;
// ATTDEFs outside every block (in ENTITIES or a layout's block) make the
// drawing itself a title block: its tags are reported under an empty block
// name with the block flag set.
//
// A binary DWG file (it begins with "AC1") is read for nothing here: its
// attributes and references come back empty with success, and its title
// blocks as a failure, since they cannot be read. Any other file that is no
// DXF drawing fails, and so do a drawing cut short (one that ends before its
// closing EOF group) and one in a code page that cannot be decoded here.

#include "platform/DxfDrawing.h"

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
    // Where the occurrence was found: the layout's block (*Model_Space or a
    // *Paper_Space block), then each block it lies inside, outermost first.
    QStringList location;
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
