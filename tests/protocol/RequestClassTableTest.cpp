/*
 * Checks the request class table's shape and lookups, then checks that requests carrying only a
 * code write exactly that code as their body. The first test wants unique codes, an exact set of
 * responses marked without an error, and fixed answers from FindRequestClass and PortOfRequest.
 * The second writes each case, compares its hex and validity, and reads the same bytes back
 * through a reading store.
 */
#include "protocol/RequestClassTable.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "support/StreamFixture.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(RequestClassTable, OneRowPerCodeAndThePortsByCode)
{
    QSet<int> codes;
    QStringList withoutError;
    for (const RequestClassRow& row : RequestClassTable()) {
        // Checked before the insert, so a code repeated anywhere in the table is reported with its
        // number.
        EXPECT_FALSE(codes.contains(row.code)) << row.code;
        codes.insert(row.code);
        if (row.errorForm == ErrorForm::noError)
            withoutError << row.responseClass;
    }
    // Sorted so the comparison does not depend on the table's row order.
    withoutError.sort();
    EXPECT_EQ(withoutError, QStringList({"kestResponseArrayValidateStatusValue", "kestResponseGetDocFullPath",
                                         "kestResponseGetDocStatus", "kestResponseGetVaultStatus"}));
    // A code with no row gives nullptr, which callers must test before use.
    EXPECT_EQ(FindRequestClass(7), nullptr);
    ASSERT_NE(FindRequestClass(1047), nullptr);
    EXPECT_STREQ(FindRequestClass(1047)->requestClass, "kestRequestGetStatusInfo");
    EXPECT_TRUE(FindRequestClass(1047)->codeGiven);

    EXPECT_EQ(PortOfRequest(29), RequestPort::requestPort);
    EXPECT_EQ(PortOfRequest(64), RequestPort::bothPorts);
    EXPECT_EQ(PortOfRequest(73), RequestPort::bothPorts);
    EXPECT_EQ(PortOfRequest(1000), RequestPort::adminPort);
}

TEST(RequestClassTable, CodeOnlyRequestsWriteTheirCodeAndCheckIt)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<kestRequestInfo> request;
        const char* hex;
        bool valid;
    };
    Case cases[] = {
        {"no params 106", std::make_unique<kestRequestInfoNoParams>(106), "6a000000", true},
        {"global settings 29", std::make_unique<kestRequestGetGlobalSettings>(29), "1d000000", true},
        {"global settings admin twin", std::make_unique<kestRequestGetGlobalSettings>(1035), "0b040000", true},
        {"global settings other code", std::make_unique<kestRequestGetGlobalSettings>(30), "1e000000", false},
    };
    for (const Case& c : cases) {
        // The whole body is the code as four little-endian bytes: 29 gives 1d000000, and nothing
        // follows it.
        EXPECT_EQ(WrittenBytes(*c.request).toHex(), c.hex) << c.name;
        EXPECT_EQ(bool(c.request->IsValid()), c.valid) << c.name;
        // Only codes the table knows are held to codeFirst.
        const RequestClassRow* row = FindRequestClass(c.request->GetRequestCode());
        if (row) {
            EXPECT_TRUE(row->codeFirst) << c.name;
        }
        // The reading side drops the leading code.
        auto store = ReadingStoreOver(QByteArray::fromHex(c.hex));
        // Read must return 1 in every case, code 30 included, even though IsValid rejects that
        // code. Write on a reading store must return 0.
        EXPECT_EQ(c.request->Read(*store), 1) << c.name;
        EXPECT_EQ(c.request->Write(*store), 0) << c.name;
    }
}
