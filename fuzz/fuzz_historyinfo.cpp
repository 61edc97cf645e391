// A history list; every date read is also shown in the user's format, which
// takes its numbers from fixed places of the text.

#include "FuzzRecordReader.h"

#include "model/kestHistoryInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestHistoryInfo>(data, size, [](kestHistoryInfo& history) {
        history.ResetIterator();
        while (const kestHistoryEntry* entry = history.GetNext())
            entry->GetLocalDateTime();
    });
    return 0;
}
