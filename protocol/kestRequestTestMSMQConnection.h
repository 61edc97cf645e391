#pragma once
// Asks the server to test its message-queue connection.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestTestMSMQConnection : public kestRequestInfoNoParams
{
public:
    kestRequestTestMSMQConnection() : kestRequestInfoNoParams(1050) {}
};
