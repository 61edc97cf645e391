#pragma once
// A component call that throws ends the reader's operation with its failure
// answer; the documents it opened close as their holders go.

#include "platform/DocumentManager.h"

template <typename Result, typename Work> Result GuardComponentCalls(Result failure, Work&& work)
{
    try {
        return work();
    } catch (const DmException&) {
        return failure;
    }
}
