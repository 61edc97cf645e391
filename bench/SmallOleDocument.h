#pragma once
// A small compound document as a bulk load meets them by the thousand: a
// 2 KiB model stream and a user-defined property set holding a value for
// each of the given names.

#include "platform/CompoundDocument.h"
#include "readers/kestStorageFile.h"

#include <QString>
#include <QStringList>

inline bool WriteSmallOleDocument(const QString& path, const QStringList& names, int index)
{
    {
        CompoundDocument document;
        if (FAILED(document.Create(path)))
            return false;
        document.WriteStream({QStringLiteral("Contents"), QStringLiteral("pxModel")}, QByteArray(2048, 'm'));
        if (FAILED(document.Commit()))
            return false;
    }
    kestStorageFile file;
    if (!file.Open(path))
        return false;
    for (const QString& name : names)
        file.SetProperty(name, QStringLiteral("value %1 of document %2").arg(name).arg(index));
    return file.Commit();
}
