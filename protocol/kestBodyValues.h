#pragma once
// Value forms that several request and response bodies share beyond what the
// stream itself offers. A 64-bit time travels as its low 32 bits and comes
// back sign-extended, so times outside the 32-bit range lose their high bits.

#include "protocol/XMLStore.h"

#include <QtGlobal>

inline void WriteTime(XMLStore& store, const char* tag, qint64 time)
{
    store.WriteInt(tag, qint32(quint32(quint64(time) & 0xFFFFFFFFu)));
}

inline qint64 ReadTime(XMLStore& store, const char* tag)
{
    return qint64(store.ReadInt(tag));
}
