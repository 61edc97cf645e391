/*
 * Gives, for each request code whose body travels in the positional value stream, the request
 * class, whether that class takes the code in its constructor, whether the body starts with the
 * code, the response class and how that response carries errors. RequestClassTable builds the rows
 * once and returns them by reference. FindRequestClass scans those rows for a code. PortOfRequest
 * chooses a port from the number alone and never reads the table, so it answers for codes that
 * have no row too.
 */
#include "protocol/RequestClassTable.h"

const QList<RequestClassRow>& RequestClassTable()
{
    // A function-local static is built on the first call, and the language makes that first build
    // happen once even when threads race. Rows are not sorted by code (1065 sits before 1045, 1060
    // before 1059), so lookups must scan rather than search by halves. Several codes name the same
    // pair of classes, for instance 47 and 1053, or 65, 90, 1044 and 1065. Only 112 and 113 have
    // an empty response class, and they pair it with callersResponse.
    static const QList<RequestClassRow> rows = {
        {12, "kestRequestGetDocumentSummary", false, true, "kestResponseGetDocumentSummary", ErrorForm::errorFirst},
        {13, "kestRequestGetPreviewBitmap", false, true, "kestResponseGetPreviewBitmap", ErrorForm::errorFirst},
        {29, "kestRequestGetGlobalSettings", true, true, "kestResponseGetGlobalSettings", ErrorForm::errorFirst},
        {47, "kestRequestGetUserInfo", true, false, "kestResponseInfoTempl<kestUserInfo>", ErrorForm::errorFirst},
        {48, "kestRequestInfoTempl<kestUserInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {60, "kestRequestDocumentInfo", false, false, "kestDocumentInfo2", ErrorForm::errorFirst},
        {61, "kestCheckInInfo", false, false, "kestResponseCheckInInfo", ErrorForm::errorFirst},
        {62, "kestPXVRequestInfo", false, false, "kestPXVResponseInfo", ErrorForm::ownError},
        {64, "kestRequestDeleteRev", false, true, "kestResponseDeleteRev", ErrorForm::errorFirst},
        {65, "kestRequestGetCustPropInfo", true, true, "kestResponseGetCustPropInfo", ErrorForm::errorFirst},
        {66, "kestRequestGetStatusInfo", true, true, "kestResponseGetStatusInfo", ErrorForm::errorFirst},
        {67, "kestRequestSetStatusSet", false, true, "kestResponseSetStatusSet", ErrorForm::errorFirst},
        {70, "kestRequestRenameDoc", false, true, "kestResponseRenameDoc", ErrorForm::errorFirst},
        {71, "kestRequestGetAcadDrawingInfo", true, true, "kestResponseInfoTempl<kestAcadDrawingInfo>", ErrorForm::errorFirst},
        {72, "kestRequestSetForwardDocsCreatedTime", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {73, "kestRequestRestoreRev", false, true, "kestResponseRestoreRev", ErrorForm::errorFirst},
        {74, "kestRequestInfoNoParams", true, true, "kestResponseGetGroups", ErrorForm::errorFirst},
        {75, "kestRequestGetGroupUsers", false, false, "kestResponseGetGroupUsers", ErrorForm::errorFirst},
        {76, "kestRequestIsTopLevel", false, true, "kestResponseIsTopLevel", ErrorForm::errorFirst},
        {77, "kestRequestGetQvMappingInfo", true, true, "kestResponseInfoTempl<kestQvOleMappingInfo>", ErrorForm::errorFirst},
        {78, "kestRequestGetOleMappingInfo", true, true, "kestResponseInfoTempl<kestQvOleMappingInfo>", ErrorForm::errorFirst},
        {79, "kestRequestGetPropertyInfo", false, false, "kestResponseInfoTempl<kestPropertyInfo>", ErrorForm::errorFirst},
        {80, "kestRequestSetTreeUpdateMode", false, true, "kestResponseSetTreeUpdateMode", ErrorForm::errorFirst},
        {81, "kestRequestGetTreeUpdateMode", false, true, "kestResponseGetTreeUpdateMode", ErrorForm::errorFirst},
        {82, "kestRequestGetDocStatus", false, false, "kestResponseGetDocStatus", ErrorForm::noError},
        {83, "kestRequestGetUpdateStamp", false, true, "kestResponseGetUpdateStamp", ErrorForm::errorFirst},
        {84, "kestRequestGetRevisionLevel", false, true, "kestResponseGetRevisionLevel", ErrorForm::errorFirst},
        {85, "kestRequestGetVaultStatus", false, true, "kestResponseGetVaultStatus", ErrorForm::noError},
        {86, "kestRequestCanVaultUseDirectory", false, true, "kestResponseCanVaultUseDirectory", ErrorForm::errorFirst},
        {90, "kestRequestGetCustPropInfo", true, true, "kestResponseGetCustPropInfo", ErrorForm::errorFirst},
        {92, "kestRequestDocumentRevInfo", false, false, "kestResponseInfoTempl<kestDocRevInfo2>", ErrorForm::errorFirst},
        {100, "kestRequestSetOwnership", false, false, "kestResponseInfo", ErrorForm::errorFirst},
        {101, "kestReplaceFileInfo", false, false, "kestResponseCheckInInfo", ErrorForm::errorFirst},
        {102, "kestRequestRollbackToRev", false, true, "kestResponseRollbackToRev", ErrorForm::errorFirst},
        {103, "kestRequestGetTavrinVersion", false, true, "kestResponseGetTavrinVersion", ErrorForm::errorFirst},
        {104, "kestRequestArrayValidateStatusValue", false, false, "kestResponseArrayValidateStatusValue", ErrorForm::noError},
        {105, "kestRequestArrayValidStatuses", false, false, "kestResponseInfoTempl<kestArrayValidStatuses>", ErrorForm::errorFirst},
        {106, "kestRequestInfoNoParams", true, true, "kestResponseInfoTempl<kestRevSchemeInfo>", ErrorForm::errorFirst},
        {109, "kestRequestAddAttachment", false, false, "kestResponseInfo", ErrorForm::errorFirst},
        {110, "kestRequestRemoveAttachment", false, false, "kestResponseInfo", ErrorForm::errorFirst},
        {111, "kestPXVRequestInfo2", false, false, "kestPXVResponseInfo2", ErrorForm::ownError},
        {112, "kestRequestGetWhereUsed", false, true, "", ErrorForm::callersResponse},
        {113, "kestRequestGetDocAccessInfo", false, false, "", ErrorForm::callersResponse},
        {128, "kestReplaceAssociatedFileInfo", false, false, "kestResponseCheckInInfo", ErrorForm::errorFirst},
        {129, "kestRequestGetHasAssociatedFile", false, true, "kestResponseGetHasAssociatedFile", ErrorForm::errorFirst},
        {131, "kestRequestGetDocFullPath", false, false, "kestResponseGetDocFullPath", ErrorForm::noError},
        {1017, "kestRequestInfoTempl<kestRevisionInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1044, "kestRequestGetCustPropInfo", true, true, "kestResponseGetCustPropInfo", ErrorForm::errorFirst},
        {1065, "kestRequestGetCustPropInfo", true, true, "kestResponseGetCustPropInfo", ErrorForm::errorFirst},
        {1045, "kestRequestSetCustPropInfo", true, true, "kestResponseSetCustPropInfo", ErrorForm::errorFirst},
        {1066, "kestRequestSetCustPropInfo", true, true, "kestResponseSetCustPropInfo", ErrorForm::errorFirst},
        {1046, "kestRequestSetStatusInfo", false, true, "kestResponseSetStatusInfo", ErrorForm::errorFirst},
        {1047, "kestRequestGetStatusInfo", true, true, "kestResponseGetStatusInfo", ErrorForm::errorFirst},
        {1048, "kestRequestGetNotificationInfo", false, true, "kestResponseInfoTempl<kestNotificationInfo>", ErrorForm::errorFirst},
        {1049, "kestRequestInfoTempl<kestNotificationInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1050, "kestRequestTestMSMQConnection", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1051, "kestRequestGetAcadDrawingInfo", true, true, "kestResponseInfoTempl<kestAcadDrawingInfo>", ErrorForm::errorFirst},
        {1052, "kestRequestInfoTempl<kestAcadDrawingInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1053, "kestRequestGetUserInfo", true, false, "kestResponseInfoTempl<kestUserInfo>", ErrorForm::errorFirst},
        {1054, "kestRequestInfoTempl<kestUserInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1058, "kestRequestInfoTempl<kestQvOleMappingInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1060, "kestRequestInfoTempl<kestQvOleMappingInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1059, "kestRequestGetOleMappingInfo", true, true, "kestResponseInfoTempl<kestQvOleMappingInfo>", ErrorForm::errorFirst},
        {1061, "kestRequestGetQvMappingInfo", true, true, "kestResponseInfoTempl<kestQvOleMappingInfo>", ErrorForm::errorFirst},
        {1062, "kestRequestRevData", false, true, "kestResponseRevData", ErrorForm::errorFirst},
        {1064, "kestRequestInfoTempl<kestCopyProjectInfo>", false, true, "kestResponseInfo", ErrorForm::errorFirst},
        {1501, "kestRequestGetUnusedNonRevManagedDocsInfo", false, true, "kestResponseInfoTempl<kestUnusedNonRevManagedDocsInfo>", ErrorForm::errorFirst},
    };
    // The list lives until the program ends, so references and row pointers taken from it never
    // dangle.
    return rows;
}

// A linear search over about seventy rows; cheap enough that no index is kept beside the table.
const RequestClassRow* FindRequestClass(int code)
{
    // Binds by reference so the pointer returned below points into the static list rather than at
    // a loop copy.
    for (const RequestClassRow& row : RequestClassTable()) {
        // The first row with a matching code wins; no code appears on two rows, so order does not
        // change the answer.
        if (row.code == code)
            return &row;
    }
    // Codes such as 14, 1000 or any negative number have no row and come back null, which callers
    // must test before reading the row.
    return nullptr;
}

RequestPort PortOfRequest(int code)
{
    // Only 64 and 73 are placed on both ports. This test comes first, although the next line would
    // already send both to the request port.
    if (code == 64 || code == 73)
        return RequestPort::bothPorts;
    // Every number at or above 1000 goes to the admin port and everything below to the request
    // port, with or without a row. For example, 1017 gives adminPort, 999 gives requestPort and -5
    // gives requestPort.
    return code >= 1000 ? RequestPort::adminPort : RequestPort::requestPort;
}
