/*
 * Writes small DXF drawings as group-code and value line pairs for the reader tests: a BLOCKS
 * section with one external-reference block per DxfXref, then an ENTITIES section holding bare
 * attribute definitions followed by each insert and its attributes, and saves bytes to a file.
 */
#pragma once
// Small DXF drawings written by the tests: a BLOCKS section of external
// references and an ENTITIES section of inserts with their attributes.

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DxfInsert
{
    QString block;
    QList<QPair<QString, QString>> attributes;
    bool paperSpace = false;
};

struct DxfXref
{
    QString name;
    QString path;
};

inline QByteArray DxfText(const QList<DxfInsert>& inserts, const QList<DxfXref>& xrefs = {},
                          const QStringList& ownTags = {})
{
    QStringList lines;
    // Each call adds exactly two lines, the group code and then its value, which is how a DXF text
    // file pairs them.
    auto pair = [&](int code, const QString& value) { lines << QString::number(code) << value; };
    pair(0, "SECTION");
    pair(2, "BLOCKS");
    for (const DxfXref& xref : xrefs) {
        pair(0, "BLOCK");
        pair(8, "0");
        pair(2, xref.name);
        // Group 70 with 4 flags the block as an external reference, and group 1 then carries the
        // referenced path.
        pair(70, "4");
        pair(1, xref.path);
        pair(0, "ENDBLK");
    }
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "ENTITIES");
    // Own tags become ATTDEF entities with empty default text, all written before the first
    // INSERT.
    for (const QString& tag : ownTags) {
        pair(0, "ATTDEF");
        pair(8, "0");
        pair(1, "");
        pair(2, tag);
    }
    for (const DxfInsert& insert : inserts) {
        pair(0, "INSERT");
        pair(8, "0");
        // Group 67 set to 1 puts the insert in paper space; without it the insert stays in model
        // space.
        if (insert.paperSpace)
            pair(67, "1");
        pair(2, insert.block);
        // Group 66 set to 1 says attributes follow the insert, ended by the SEQEND below.
        pair(66, "1");
        for (const auto& [tag, value] : insert.attributes) {
            pair(0, "ATTRIB");
            pair(8, "0");
            pair(1, value);
            pair(2, tag);
        }
        pair(0, "SEQEND");
        pair(0, "LINE");
        pair(8, "0");
    }
    pair(0, "ENDSEC");
    pair(0, "EOF");
    // A final newline is added so the EOF value ends its own line.
    return (lines.join("\n") + "\n").toUtf8();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False when the file cannot be opened for writing or fewer bytes than given were written; a
    // write-only open truncates an existing file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
