// The document answer: error record, revisions with their properties and
// nested configurations and items, history, names. Every configuration read
// is asked for its document, revision and project, which walks the parent
// links the reader set.

#include "FuzzRecordReader.h"

#include "model/kestDocumentInfo2.h"
#include "model/kestItemInfo.h"

namespace {

void walk(kestConfigInfo* configs, int depth)
{
    configs->ResetIterator();
    while (kestConfigEntry* config = configs->GetNext()) {
        DocRevProject names;
        config->GetDocRevProject(names);
        config->GetQueryValue(QueryParams(3, 3, 3));
        kestItemInfo* items = config->GetItemList(kestConfigEntry::listRef, false);
        if (!items || depth > 8)
            continue;
        items->ResetIterator();
        while (kestItemEntry* item = items->GetNext()) {
            item->GetState();
            walk(item->GetConfigInfo(), depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestDocumentInfo2>(data, size, [](kestDocumentInfo2& document) {
        document.GetLastRevisionName();
        document.ResetIterator();
        while (kestDocRevInfo2* revision = document.GetNext())
            walk(revision->GetConfigInfo(), 0);
    });
    return 0;
}
