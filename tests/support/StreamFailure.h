#pragma once
// The message of the stream exception an action raises, or an empty text
// when it raises none.

#include "protocol/XMLStoreException.h"

#include <QString>

#include <functional>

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
