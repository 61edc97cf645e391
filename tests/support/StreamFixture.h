#pragma once
// Writing a record into a positional stream and reading bytes back, the way
// an exchange would, without a socket.

#include "protocol/XMLObj.h"
#include "protocol/XMLStore.h"

#include <QByteArray>

#include <functional>

inline QByteArray WrittenBytes(const std::function<void(XMLStore&)>& write)
{
    XMLStore store(XMLStore::modeWrite);
    write(store);
    return store.GetBytes();
}

inline QByteArray WrittenBytes(const XMLObj& object)
{
    return WrittenBytes([&](XMLStore& store) { object.Write(store); });
}

// A reading store holding the given bytes as its loaded block.
inline std::unique_ptr<XMLStore> ReadingStoreOver(const QByteArray& bytes)
{
    auto store = std::make_unique<XMLStore>(XMLStore::modeRead);
    store->AttachBytes(bytes);
    return store;
}
