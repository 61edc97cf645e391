#pragma once
// Reads a record out of arbitrary bytes the way an answer would arrive.
// Whatever a read accepts must write out and read back to the same bytes:
// a record that cannot reproduce what it took in would corrupt a workflow or
// a mapping on its next save.

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include "platform/CException.h"

#include <cstdint>
#include <cstdlib>

template <class Record> void FuzzRecordRead(const uint8_t* data, size_t size)
{
    XMLStore store(XMLStore::modeRead);
    store.AttachBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Record record;
    try {
        record.Read(store);
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        return;
    } catch (CException* e) {
        e->Delete();
        return;
    }

    XMLStore first(XMLStore::modeWrite);
    record.Write(first);
    XMLStore again(XMLStore::modeRead);
    again.AttachBytes(first.GetBytes());
    Record copy;
    copy.Read(again);
    XMLStore second(XMLStore::modeWrite);
    copy.Write(second);
    if (first.GetBytes() != second.GetBytes())
        std::abort();
}
