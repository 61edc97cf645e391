// The bodies of the positional operations read from arbitrary bytes: the
// first byte picks the class, the rest is its body. Answers are what the
// client reads from the server; requests are read back the same way by
// whatever serves them, so both must survive any input.

#include "FuzzRecordRead.h"

#include "protocol/kestCheckInInfo.h"
#include "protocol/kestPXVResponseInfo.h"
#include "protocol/kestReplaceFileInfo.h"
#include "protocol/kestRequestAddAttachment.h"
#include "protocol/kestRequestGetDocFullPath.h"
#include "protocol/kestRequestRestoreRev.h"
#include "protocol/kestRequestSetCustPropInfo.h"
#include "protocol/kestRequestSetForwardDocsCreatedTime.h"
#include "protocol/kestRequestSetStatusInfo.h"
#include "protocol/kestRequestSetStatusSet.h"
#include "protocol/kestResponseArrayValidateStatusValue.h"
#include "protocol/kestResponseCanVaultUseDirectory.h"
#include "protocol/kestResponseGetCustPropInfo.h"
#include "protocol/kestResponseGetDocFullPath.h"
#include "protocol/kestResponseGetDocStatus.h"
#include "protocol/kestResponseGetDocumentSummary.h"
#include "protocol/kestResponseGetGroupUsers.h"
#include "protocol/kestResponseGetGroups.h"
#include "protocol/kestResponseGetHasAssociatedFile.h"
#include "protocol/kestResponseGetPreviewBitmap.h"
#include "protocol/kestResponseGetRevisionLevel.h"
#include "protocol/kestResponseGetStatusInfo.h"
#include "protocol/kestResponseGetTavrinVersion.h"
#include "protocol/kestResponseGetTreeUpdateMode.h"
#include "protocol/kestResponseGetUpdateStamp.h"
#include "protocol/kestResponseGetVaultStatus.h"
#include "protocol/kestResponseIsTopLevel.h"
#include "protocol/kestResponseRestoreRev.h"
#include "protocol/kestResponseRevData.h"

namespace {

// Gives the request a constructor with no arguments by fixing its constructor argument at 1045.
// FuzzRecordRead can then instantiate this class like the others.
class SetCustPropInfo : public kestRequestSetCustPropInfo
{
public:
    SetCustPropInfo() : kestRequestSetCustPropInfo(1045) {}
};

using Reader = void (*)(const uint8_t*, size_t);

// One FuzzRecordRead instantiation per class, 29 in all: twenty answers, then nine requests. A
// selector's meaning depends on the position here. Appending keeps every existing input on its
// class, while inserting shifts the later ones.
const Reader kReaders[] = {
    FuzzRecordRead<kestResponseGetDocumentSummary>,
    FuzzRecordRead<kestResponseIsTopLevel>,
    FuzzRecordRead<kestResponseGetUpdateStamp>,
    FuzzRecordRead<kestResponseGetRevisionLevel>,
    FuzzRecordRead<kestResponseGetTavrinVersion>,
    FuzzRecordRead<kestResponseGetHasAssociatedFile>,
    FuzzRecordRead<kestResponseGetDocFullPath>,
    FuzzRecordRead<kestResponseGetPreviewBitmap>,
    FuzzRecordRead<kestPXVResponseInfo>,
    FuzzRecordRead<kestResponseRevData>,
    FuzzRecordRead<kestResponseRestoreRev>,
    FuzzRecordRead<kestResponseGetStatusInfo>,
    FuzzRecordRead<kestResponseGetDocStatus>,
    FuzzRecordRead<kestResponseArrayValidateStatusValue>,
    FuzzRecordRead<kestResponseGetCustPropInfo>,
    FuzzRecordRead<kestResponseGetGroups>,
    FuzzRecordRead<kestResponseGetGroupUsers>,
    FuzzRecordRead<kestResponseGetVaultStatus>,
    FuzzRecordRead<kestResponseCanVaultUseDirectory>,
    FuzzRecordRead<kestResponseGetTreeUpdateMode>,
    FuzzRecordRead<kestRequestGetDocFullPath>,
    FuzzRecordRead<kestCheckInInfo>,
    FuzzRecordRead<kestReplaceFileInfo>,
    FuzzRecordRead<kestRequestAddAttachment>,
    FuzzRecordRead<kestRequestSetForwardDocsCreatedTime>,
    FuzzRecordRead<kestRequestRestoreRev>,
    FuzzRecordRead<kestRequestSetStatusInfo>,
    FuzzRecordRead<kestRequestSetStatusSet>,
    FuzzRecordRead<SetCustPropInfo>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte. Even a single byte is accepted, and its reader then
    // gets an empty body.
    if (size < 1)
        return 0;
    // Counted from the array itself, so the modulo below follows any change to the table.
    const size_t count = sizeof kReaders / sizeof kReaders[0];
    // For example, byte 0 = 30 gives 30 % 29 = 1, which is kestResponseIsTopLevel, and 255 % 29 =
    // 23 gives kestRequestAddAttachment. Since 256 = 8 × 29 + 24, indices 0 to 23 are reached by
    // nine byte values each, and 24 to 28 by eight.
    kReaders[data[0] % count](data + 1, size - 1);
    return 0;
}
