#pragma once
// The message of the stream exception an action raises, or an empty text
// when it raises none.

#include "protocol/XMLStoreException.h"

#include <QString>

#include <functional>

// Whether the action raised the stream exception; the exception is deleted.
inline bool ThrowsStreamException(const std::function<void()>& action)
{
    try {
        action();
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        return true;
    }
    return false;
}

inline QString ThrownStreamMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (XMLStoreException* e) {
        const QString message = e->GetMessage();
        XMLStoreException::Delete(e);
        return message;
    }
    return QString();
}
