#pragma once
// Document kinds of the CAD program's files, told from the file name alone.

#include <QString>

enum kestQvDocumentKind : int
{
    kQvDocumentNone = 0,
    kQvDocumentPart = 1,
    kQvDocumentAssembly = 2,
    kQvDocumentDrawing = 3,
};

// True with the kind when the path names a CAD part, assembly or drawing;
// false with kind 0 otherwise. A name without extension is compared whole.
bool GetQvDocumentKind(const QString& path, int& kind);
