#pragma once
// The DWG utility library's title-block call over DXF drawings: which named
// blocks define attributes, and with which tags. A binary DWG file cannot
// be read here and answers as unreadable.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct kestTitleBlockAttributes
{
    QString blockName;
    QStringList attributeNames;
};

// Appends every named block that holds attribute definitions, in file
// order, with their tags in order. Attribute definitions outside any block
// form one block without a name and set *blockFlag. Non-zero on success;
// 0 for a file that is no readable DXF drawing.
int GetAttributesFromTitleBlock(const QString& path, QList<kestTitleBlockAttributes>& blocks, int* blockFlag);
// The same over a drawing's bytes.
int ReadTitleBlocksFromDxf(const QByteArray& drawing, QList<kestTitleBlockAttributes>& blocks,
                           int* blockFlag);
