#pragma once
// The request port's positional operations on the server's side: documents
// and their revisions, previews and viewer files, document changes, revision
// deletion and rollback, statuses and the workflow, custom properties and
// mappings, users, groups and vault values. Each reads its request body from
// one block and writes the reply body for one block; the values on both
// sides follow the request and response classes' own orders.

#include <QtGlobal>

class TestVaultReader;
class TestVaultState;
class TestVaultWriter;
struct TestVaultHeader;

class TestVaultPositionalRequests
{
public:
    static constexpr qint32 kDocumentSummary = 12;
    static constexpr qint32 kPreviewBitmap = 13;
    static constexpr qint32 kGetUserInfo = 47;
    static constexpr qint32 kSetUserInfo = 48;
    static constexpr qint32 kDocumentInfo = 60;
    static constexpr qint32 kViewerFile = 62;
    static constexpr qint32 kDeleteRev = 64;
    static constexpr qint32 kCustPropInfo = 65;
    static constexpr qint32 kStatusInfo = 66;
    static constexpr qint32 kSetStatusSet = 67;
    static constexpr qint32 kRenameDoc = 70;
    static constexpr qint32 kAcadDrawingInfo = 71;
    static constexpr qint32 kForwardDocsCreatedTime = 72;
    static constexpr qint32 kRestoreRev = 73;
    static constexpr qint32 kGetGroups = 74;
    static constexpr qint32 kGetGroupUsers = 75;
    static constexpr qint32 kIsTopLevel = 76;
    static constexpr qint32 kQvMappingInfo = 77;
    static constexpr qint32 kOleMappingInfo = 78;
    static constexpr qint32 kPropertyInfo = 79;
    static constexpr qint32 kSetTreeUpdateMode = 80;
    static constexpr qint32 kGetTreeUpdateMode = 81;
    static constexpr qint32 kDocStatus = 82;
    static constexpr qint32 kUpdateStamp = 83;
    static constexpr qint32 kRevisionLevel = 84;
    static constexpr qint32 kVaultStatus = 85;
    static constexpr qint32 kCanVaultUseDirectory = 86;
    static constexpr qint32 kCustPropInfoAlt = 90;
    static constexpr qint32 kDocumentRevInfo = 92;
    static constexpr qint32 kSetOwnership = 100;
    static constexpr qint32 kRollbackToRev = 102;
    static constexpr qint32 kTavrinVersion = 103;
    static constexpr qint32 kValidateStatusValues = 104;
    static constexpr qint32 kValidStatuses = 105;
    static constexpr qint32 kRevSchemeInfo = 106;
    static constexpr qint32 kAddAttachment = 109;
    static constexpr qint32 kRemoveAttachment = 110;
    static constexpr qint32 kViewerFile2 = 111;
    static constexpr qint32 kWhereUsed = 112;
    static constexpr qint32 kDocAccessInfo = 113;
    static constexpr qint32 kHasAssociatedFile = 129;
    static constexpr qint32 kDocFullPath = 131;

    static bool Handles(qint32 request);

    // Reads the body of header.Request from in, carries it out against the
    // state (or answers the code injected for it), writes the reply body to
    // out and returns the code answered. Bytes that do not form the body
    // raise TestVaultError.
    static qint32 Run(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state,
                      TestVaultWriter& out);
};
