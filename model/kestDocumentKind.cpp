/*
 * Tells a CAD document kind from a path by comparing its extension, or its whole file name when
 * there is none, against fixed lists without regard to case.
 */
#include "model/kestDocumentKind.h"

#include "model/kestPathNames.h"
#include "platform/Collate.h"

#include <initializer_list>

namespace {

bool matchesAny(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (CollateNoCase(text, QString::fromLatin1(name)) == 0)
            return true;
    return false;
}

} // namespace

bool GetQvDocumentKind(const QString& path, int& kind)
{
    kind = kQvDocumentNone;
    if (path.isEmpty())
        return false;
    const QString extension = ExtensionFromPath(path);
    // Without an extension only six whole names count; for example, a file named '_PRTDOT' is a
    // part.
    if (extension.isEmpty()) {
        const QString name = FileNameFromPath(path);
        if (matchesAny(name, {"_tvrprt", "_prtdot"}))
            kind = kQvDocumentPart;
        else if (matchesAny(name, {"_tvrasm", "_asmdot"}))
            kind = kQvDocumentAssembly;
        else if (matchesAny(name, {"_tvrdrw", "_drwdot"}))
            kind = kQvDocumentDrawing;
        return kind != kQvDocumentNone;
    }
    // The first list that matches wins: 'bolt.PRT' gives kind 1, while 'x.txt' leaves 0 and
    // returns false.
    if (matchesAny(extension, {"tvrprt", "prtdot", "tvrlfp", "tvrblk", "prt"}))
        kind = kQvDocumentPart;
    else if (matchesAny(extension, {"tvrasm", "asmdot", "asm"}))
        kind = kQvDocumentAssembly;
    else if (matchesAny(extension, {"tvrdrw", "drwdot", "drw"}))
        kind = kQvDocumentDrawing;
    return kind != kQvDocumentNone;
}
