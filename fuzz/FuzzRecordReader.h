#pragma once
// Reads one record from arbitrary bytes of the positional stream, then
// writes back whatever the reader built, so both sides meet every shape a
// hostile peer can produce. Errors are expected; crashes, leaks and hangs
// are not.

#include "platform/CException.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

template <typename Record, typename Inspect>
void FuzzRecordRead(const uint8_t* data, size_t size, Inspect inspect)
{
    XMLStore store(XMLStore::modeRead);
    store.AttachBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Record record;
    try {
        record.Read(store);
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    } catch (CException* e) {
        e->Delete();
    }
    inspect(record);
    XMLStore out(XMLStore::modeWrite);
    record.Write(out);
}

template <typename Record> void FuzzRecordRead(const uint8_t* data, size_t size)
{
    FuzzRecordRead<Record>(data, size, [](Record&) {});
}
