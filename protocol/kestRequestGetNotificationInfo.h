#pragma once
// Asks for the notification settings.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetNotificationInfo : public kestRequestInfoNoParams
{
public:
    kestRequestGetNotificationInfo() : kestRequestInfoNoParams(1048) {}
};
