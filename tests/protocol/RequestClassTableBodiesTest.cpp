// The class table against the classes themselves: a request the table calls
// code-first must begin its body with its code, and no other may; a response
// the table calls error-first must begin with its error, and no other may.
// A disagreement means a server reading by the table would misread the body.

#include "model/kestAcadDrawingInfo.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCopyProjectInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestNotificationInfo.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestUserInfo.h"
#include "protocol/RequestClassTable.h"
#include "protocol/kestCheckInInfo.h"
#include "protocol/kestReplaceAssociatedFileInfo.h"
#include "protocol/kestReplaceFileInfo.h"
#include "protocol/kestRequestAddAttachment.h"
#include "protocol/kestRequestArrayValidStatuses.h"
#include "protocol/kestRequestArrayValidateStatusValue.h"
#include "protocol/kestRequestCanVaultUseDirectory.h"
#include "protocol/kestRequestDeleteRev.h"
#include "protocol/kestRequestDocumentInfo.h"
#include "protocol/kestRequestDocumentRevInfo.h"
#include "protocol/kestRequestGetAcadDrawingInfo.h"
#include "protocol/kestRequestGetCustPropInfo.h"
#include "protocol/kestRequestGetDocAccessInfo.h"
#include "protocol/kestRequestGetDocFullPath.h"
#include "protocol/kestRequestGetDocStatus.h"
#include "protocol/kestRequestGetDocumentSummary.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestRequestGetGroupUsers.h"
#include "protocol/kestRequestGetHasAssociatedFile.h"
#include "protocol/kestRequestGetNotificationInfo.h"
#include "protocol/kestRequestGetOleMappingInfo.h"
#include "protocol/kestRequestGetPreviewBitmap.h"
#include "protocol/kestRequestGetPropertyInfo.h"
#include "protocol/kestRequestGetQvMappingInfo.h"
#include "protocol/kestRequestGetRevisionLevel.h"
#include "protocol/kestRequestGetStatusInfo.h"
#include "protocol/kestRequestGetTavrinVersion.h"
#include "protocol/kestRequestGetTreeUpdateMode.h"
#include "protocol/kestRequestGetUnusedNonRevManagedDocsInfo.h"
#include "protocol/kestRequestGetUpdateStamp.h"
#include "protocol/kestRequestGetUserInfo.h"
#include "protocol/kestRequestGetVaultStatus.h"
#include "protocol/kestRequestGetWhereUsed.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestRequestInfoTempl.h"
#include "protocol/kestRequestIsTopLevel.h"
#include "protocol/kestRequestRemoveAttachment.h"
#include "protocol/kestRequestRenameDoc.h"
#include "protocol/kestRequestRestoreRev.h"
#include "protocol/kestRequestRevData.h"
#include "protocol/kestRequestRollbackToRev.h"
#include "protocol/kestRequestSetCustPropInfo.h"
#include "protocol/kestRequestSetForwardDocsCreatedTime.h"
#include "protocol/kestRequestSetOwnership.h"
#include "protocol/kestRequestSetStatusInfo.h"
#include "protocol/kestRequestSetStatusSet.h"
#include "protocol/kestRequestSetTreeUpdateMode.h"
#include "protocol/kestRequestTestMSMQConnection.h"
#include "protocol/kestResponseArrayValidateStatusValue.h"
#include "protocol/kestResponseCanVaultUseDirectory.h"
#include "protocol/kestResponseCheckInInfo.h"
#include "protocol/kestResponseDeleteRev.h"
#include "protocol/kestResponseGetCustPropInfo.h"
#include "protocol/kestResponseGetDocFullPath.h"
#include "protocol/kestResponseGetDocStatus.h"
#include "protocol/kestResponseGetDocumentSummary.h"
#include "protocol/kestResponseGetGlobalSettings.h"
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
#include "protocol/kestResponseInfoTempl.h"
#include "protocol/kestResponseIsTopLevel.h"
#include "protocol/kestResponseRenameDoc.h"
#include "protocol/kestResponseRestoreRev.h"
#include "protocol/kestResponseRevData.h"
#include "protocol/kestResponseRollbackToRev.h"
#include "protocol/kestResponseSetCustPropInfo.h"
#include "protocol/kestResponseSetStatusInfo.h"
#include "protocol/kestResponseSetStatusSet.h"
#include "protocol/kestResponseSetTreeUpdateMode.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using RequestFactory = std::function<std::unique_ptr<kestRequestInfo>(int code)>;
using ResponseFactory = std::function<std::unique_ptr<kestResponseInfo>()>;

// Builds a request through its default constructor and ignores the row's code. For these classes
// the code is built into the class, so the check against row.code at the GetRequestCode comparison
// is what catches a class whose own code differs from its row.
template <class T> RequestFactory fixed()
{
    return [](int) { return std::make_unique<T>(); };
}

// Passes the row's code to the constructor, for classes that take their code as an argument. The
// later check then confirms the instance reports the code it was given. Choosing fixed or given
// must match the class's constructor, or this will not compile.
template <class T> RequestFactory given()
{
    return [](int code) { return std::make_unique<T>(code); };
}

// Response factories take no code, because the test sets only an error on the response and never
// its code.
template <class T> ResponseFactory answer()
{
    return [] { return std::make_unique<T>(); };
}

// Maps each class name, spelled exactly as the table's requestClass spells it, to a factory.
// Template names such as kestRequestInfoTempl<kestUserInfo> must match byte for byte. A table row
// whose class is missing here stops the test at the ASSERT_NE on the lookup.
const std::map<QByteArray, RequestFactory>& requests()
{
    // A function-local static, built once on the first call and kept for the rest of the run. In a
    // std::map initializer, a repeated key keeps only its first entry.
    static const std::map<QByteArray, RequestFactory> map = {
        {"kestRequestGetDocumentSummary", fixed<kestRequestGetDocumentSummary>()},
        {"kestRequestGetPreviewBitmap", fixed<kestRequestGetPreviewBitmap>()},
        {"kestRequestGetGlobalSettings", given<kestRequestGetGlobalSettings>()},
        {"kestRequestGetUserInfo", given<kestRequestGetUserInfo>()},
        {"kestRequestInfoTempl<kestUserInfo>", given<kestRequestInfoTempl<kestUserInfo>>()},
        {"kestRequestDocumentInfo", fixed<kestRequestDocumentInfo>()},
        {"kestCheckInInfo", fixed<kestCheckInInfo>()},
        {"kestRequestDeleteRev", fixed<kestRequestDeleteRev>()},
        {"kestRequestGetCustPropInfo", given<kestRequestGetCustPropInfo>()},
        {"kestRequestGetStatusInfo", given<kestRequestGetStatusInfo>()},
        {"kestRequestSetStatusSet", fixed<kestRequestSetStatusSet>()},
        {"kestRequestRenameDoc", fixed<kestRequestRenameDoc>()},
        {"kestRequestGetAcadDrawingInfo", given<kestRequestGetAcadDrawingInfo>()},
        {"kestRequestSetForwardDocsCreatedTime", fixed<kestRequestSetForwardDocsCreatedTime>()},
        {"kestRequestRestoreRev", fixed<kestRequestRestoreRev>()},
        {"kestRequestInfoNoParams", given<kestRequestInfoNoParams>()},
        {"kestRequestGetGroupUsers", fixed<kestRequestGetGroupUsers>()},
        {"kestRequestIsTopLevel", fixed<kestRequestIsTopLevel>()},
        {"kestRequestGetQvMappingInfo", given<kestRequestGetQvMappingInfo>()},
        {"kestRequestGetOleMappingInfo", given<kestRequestGetOleMappingInfo>()},
        {"kestRequestGetPropertyInfo", fixed<kestRequestGetPropertyInfo>()},
        {"kestRequestSetTreeUpdateMode", fixed<kestRequestSetTreeUpdateMode>()},
        {"kestRequestGetTreeUpdateMode", fixed<kestRequestGetTreeUpdateMode>()},
        {"kestRequestGetDocStatus", fixed<kestRequestGetDocStatus>()},
        {"kestRequestGetUpdateStamp", fixed<kestRequestGetUpdateStamp>()},
        {"kestRequestGetRevisionLevel", fixed<kestRequestGetRevisionLevel>()},
        {"kestRequestGetVaultStatus", fixed<kestRequestGetVaultStatus>()},
        {"kestRequestCanVaultUseDirectory", fixed<kestRequestCanVaultUseDirectory>()},
        {"kestRequestDocumentRevInfo", fixed<kestRequestDocumentRevInfo>()},
        {"kestRequestSetOwnership", fixed<kestRequestSetOwnership>()},
        {"kestReplaceFileInfo", fixed<kestReplaceFileInfo>()},
        {"kestRequestRollbackToRev", fixed<kestRequestRollbackToRev>()},
        {"kestRequestGetTavrinVersion", fixed<kestRequestGetTavrinVersion>()},
        {"kestRequestArrayValidateStatusValue", fixed<kestRequestArrayValidateStatusValue>()},
        {"kestRequestArrayValidStatuses", fixed<kestRequestArrayValidStatuses>()},
        {"kestRequestAddAttachment", fixed<kestRequestAddAttachment>()},
        {"kestRequestRemoveAttachment", fixed<kestRequestRemoveAttachment>()},
        {"kestRequestGetWhereUsed", fixed<kestRequestGetWhereUsed>()},
        {"kestRequestGetDocAccessInfo", fixed<kestRequestGetDocAccessInfo>()},
        {"kestReplaceAssociatedFileInfo", fixed<kestReplaceAssociatedFileInfo>()},
        {"kestRequestGetHasAssociatedFile", fixed<kestRequestGetHasAssociatedFile>()},
        {"kestRequestGetDocFullPath", fixed<kestRequestGetDocFullPath>()},
        {"kestRequestInfoTempl<kestRevisionInfo>", given<kestRequestInfoTempl<kestRevisionInfo>>()},
        {"kestRequestSetCustPropInfo", given<kestRequestSetCustPropInfo>()},
        {"kestRequestSetStatusInfo", fixed<kestRequestSetStatusInfo>()},
        {"kestRequestGetNotificationInfo", fixed<kestRequestGetNotificationInfo>()},
        {"kestRequestInfoTempl<kestNotificationInfo>", given<kestRequestInfoTempl<kestNotificationInfo>>()},
        {"kestRequestTestMSMQConnection", fixed<kestRequestTestMSMQConnection>()},
        {"kestRequestInfoTempl<kestAcadDrawingInfo>", given<kestRequestInfoTempl<kestAcadDrawingInfo>>()},
        {"kestRequestInfoTempl<kestQvOleMappingInfo>", given<kestRequestInfoTempl<kestQvOleMappingInfo>>()},
        {"kestRequestRevData", fixed<kestRequestRevData>()},
        {"kestRequestInfoTempl<kestCopyProjectInfo>", given<kestRequestInfoTempl<kestCopyProjectInfo>>()},
        {"kestRequestGetUnusedNonRevManagedDocsInfo", fixed<kestRequestGetUnusedNonRevManagedDocsInfo>()},
    };
    return map;
}

// Keyed by the table's responseClass. It is consulted only for rows marked errorFirst or noError,
// so responses of rows in any other error form need no entry.
const std::map<QByteArray, ResponseFactory>& responses()
{
    static const std::map<QByteArray, ResponseFactory> map = {
        {"kestResponseGetDocumentSummary", answer<kestResponseGetDocumentSummary>()},
        {"kestResponseGetPreviewBitmap", answer<kestResponseGetPreviewBitmap>()},
        {"kestResponseGetGlobalSettings", answer<kestResponseGetGlobalSettings>()},
        {"kestResponseInfoTempl<kestUserInfo>", answer<kestResponseInfoTempl<kestUserInfo>>()},
        {"kestResponseInfo", answer<kestResponseInfo>()},
        {"kestDocumentInfo2", answer<kestDocumentInfo2>()},
        {"kestResponseCheckInInfo", answer<kestResponseCheckInInfo>()},
        {"kestResponseDeleteRev", answer<kestResponseDeleteRev>()},
        {"kestResponseGetCustPropInfo", answer<kestResponseGetCustPropInfo>()},
        {"kestResponseGetStatusInfo", answer<kestResponseGetStatusInfo>()},
        {"kestResponseSetStatusSet", answer<kestResponseSetStatusSet>()},
        {"kestResponseRenameDoc", answer<kestResponseRenameDoc>()},
        {"kestResponseInfoTempl<kestAcadDrawingInfo>", answer<kestResponseInfoTempl<kestAcadDrawingInfo>>()},
        {"kestResponseRestoreRev", answer<kestResponseRestoreRev>()},
        {"kestResponseGetGroups", answer<kestResponseGetGroups>()},
        {"kestResponseGetGroupUsers", answer<kestResponseGetGroupUsers>()},
        {"kestResponseIsTopLevel", answer<kestResponseIsTopLevel>()},
        {"kestResponseInfoTempl<kestQvOleMappingInfo>",
         answer<kestResponseInfoTempl<kestQvOleMappingInfo>>()},
        {"kestResponseInfoTempl<kestPropertyInfo>", answer<kestResponseInfoTempl<kestPropertyInfo>>()},
        {"kestResponseSetTreeUpdateMode", answer<kestResponseSetTreeUpdateMode>()},
        {"kestResponseGetTreeUpdateMode", answer<kestResponseGetTreeUpdateMode>()},
        {"kestResponseGetDocStatus", answer<kestResponseGetDocStatus>()},
        {"kestResponseGetUpdateStamp", answer<kestResponseGetUpdateStamp>()},
        {"kestResponseGetRevisionLevel", answer<kestResponseGetRevisionLevel>()},
        {"kestResponseGetVaultStatus", answer<kestResponseGetVaultStatus>()},
        {"kestResponseCanVaultUseDirectory", answer<kestResponseCanVaultUseDirectory>()},
        {"kestResponseInfoTempl<kestDocRevInfo2>", answer<kestResponseInfoTempl<kestDocRevInfo2>>()},
        {"kestResponseRollbackToRev", answer<kestResponseRollbackToRev>()},
        {"kestResponseGetTavrinVersion", answer<kestResponseGetTavrinVersion>()},
        {"kestResponseArrayValidateStatusValue", answer<kestResponseArrayValidateStatusValue>()},
        {"kestResponseInfoTempl<kestArrayValidStatuses>",
         answer<kestResponseInfoTempl<kestArrayValidStatuses>>()},
        {"kestResponseInfoTempl<kestRevSchemeInfo>", answer<kestResponseInfoTempl<kestRevSchemeInfo>>()},
        {"kestResponseGetHasAssociatedFile", answer<kestResponseGetHasAssociatedFile>()},
        {"kestResponseGetDocFullPath", answer<kestResponseGetDocFullPath>()},
        {"kestResponseSetCustPropInfo", answer<kestResponseSetCustPropInfo>()},
        {"kestResponseSetStatusInfo", answer<kestResponseSetStatusInfo>()},
        {"kestResponseInfoTempl<kestNotificationInfo>",
         answer<kestResponseInfoTempl<kestNotificationInfo>>()},
        {"kestResponseRevData", answer<kestResponseRevData>()},
        {"kestResponseInfoTempl<kestUnusedNonRevManagedDocsInfo>",
         answer<kestResponseInfoTempl<kestUnusedNonRevManagedDocsInfo>>()},
    };
    return map;
}

} // namespace

// Walks every table row, builds the request and response classes the row names, and checks the
// row's codeFirst and errorForm flags against the bytes those classes actually write.
TEST(RequestClassTableBodies, EveryRowAgreesWithItsClasses)
{
    // An error code no class starts with by chance.
    const qint32 marker = 0x5A5A;
    for (const RequestClassRow& row : RequestClassTable()) {
        // Tags every failure inside this iteration with the row's code, so a failing row can be
        // found in the long table.
        SCOPED_TRACE(row.code);
        // The viewer-file classes stand outside the family; their bodies are tested on their own.
        if (row.errorForm == ErrorForm::ownError)
            continue;
        // Looks the class up by the name the table gives, so the table and the map above must
        // agree on spelling.
        const auto request = requests().find(row.requestClass);
        // ASSERT ends the whole test on the first unknown class instead of skipping the row, so
        // every new row needs an entry in requests().
        ASSERT_NE(request, requests().end()) << row.requestClass;
        // The row's code is handed to every factory, but only given factories use it.
        const std::unique_ptr<kestRequestInfo> instance = request->second(row.code);
        EXPECT_EQ(instance->GetRequestCode(), row.code) << row.requestClass;
        // Compares the first four written bytes with the code as a little-endian word and requires
        // that outcome to equal codeFirst. The check therefore works both ways: a code-first row
        // whose body does not begin with the code fails, and so does any other row whose body does
        // begin with it. For example, with code 29 the body must or must not start with 1d000000.
        EXPECT_EQ(WrittenBytes(*instance).left(4) == Le32(row.code), row.codeFirst) << row.requestClass;

        // Only errorFirst and noError rows get the response check; rows in any other form move on
        // to the next row.
        if (row.errorForm != ErrorForm::errorFirst && row.errorForm != ErrorForm::noError)
            continue;
        const auto response = responses().find(row.responseClass);
        ASSERT_NE(response, responses().end()) << row.responseClass;
        // A fresh default response, so the marker is the only value set on it.
        const std::unique_ptr<kestResponseInfo> answer = response->second();
        // Sets the marker with an empty message. A body that writes its error first will then
        // begin with the marker's four bytes.
        answer->SetError(marker, QString());
        // For errorFirst rows the body must begin with the marker, and for noError rows it must
        // not. A response that writes an error word the table says it lacks, or omits one the
        // table says it has, fails here and names its class.
        EXPECT_EQ(WrittenBytes(*answer).left(4) == Le32(marker), row.errorForm == ErrorForm::errorFirst)
            << row.responseClass;
    }
}
