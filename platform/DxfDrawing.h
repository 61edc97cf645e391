#pragma once
// A DXF drawing as the DWG utility's calls read it: read in one pass through
// the group-code reader, its strings decoded as its header says.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
        QList<Insert> inserts;     // the blocks it inserts, in file order
    };
    QList<Insert> inserts; // the ENTITIES section's
    QList<Block> blocks;
    QStringList ownAttributeTags;
    QString version;
    QString codePage;
    QString error; // why reading failed

    // False with the error set when the drawing cannot be read.
    static bool Read(const QString& path, DxfDrawing& drawing);
    static bool Read(const QByteArray& bytes, DxfDrawing& drawing);
    static bool IsBinaryDwg(const QString& path);
    // A layout's own block: its entities lie in model or paper space, not in a block.
    static bool IsLayoutBlock(const QString& name, bool* paperSpace = nullptr);
};
