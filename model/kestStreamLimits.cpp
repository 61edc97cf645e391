/*
 * Compares a count read from outside with the bytes still unread, dividing what is left by the
 * least item size rather than multiplying the count, so a huge count cannot overflow.
 */
#include "model/kestStreamLimits.h"

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "protocol/XMLStoreException.h"

namespace kestStreamLimits {

qint64 Remaining(const XMLStore& store)
{
    return store.Buffer().GetLength() - store.Buffer().GetPosition();
}

void RequireItems(const XMLStore& store, qint64 count, qint64 minBytes)
{
    if (count < 1)
        return;
    // Example: 40 bytes left and minBytes 8 allow 5 items, while 6 throws. A minBytes of 0 counts
    // as 1.
    if (count > Remaining(store) / std::max<qint64>(minBytes, 1))
        throw new XMLStoreException(QStringLiteral("ReadInt() : CFileException on read."));
}

bool RequireItems(CArchive& archive, qint64 count, qint64 minBytes)
{
    if (!archive.GetFile())
        return false;
    qint64 left = 0;
    try {
        left = archive.GetFile()->GetLength() - archive.GetFile()->GetPosition();
    } catch (CFileException* e) {
        // A stream without a length (a socket): nothing to compare against.
        e->Delete();
        // False tells the caller the count went unchecked.
        return false;
    }
    if (count > 0 && count > left / std::max<qint64>(minBytes, 1))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    return true;
}

} // namespace kestStreamLimits
