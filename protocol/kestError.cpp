/*
 * Stores the code as "Err" and the text as "Message". Each call gives 1, or gives 0 and does
 * nothing when the store runs the other way.
 */
#include "protocol/kestError.h"

#include "protocol/XMLStore.h"

int kestError::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Err", m_code);
    store.WriteString("Message", m_message);
    return 1;
}

int kestError::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_code = store.ReadInt("Err");
    m_message = store.ReadString("Message");
    return 1;
}
