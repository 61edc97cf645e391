/*
 * Tests the server-side records stored through the archive form: startup, repair and catalog
 * status, and the server texts. The fresh records' stored bytes are pinned, and Reset must bring a
 * loaded catalog back to those bytes. kestVaultStatusInfo uses the positional form with the error
 * code and message last, and its copy keeps every field. The last test checks that each archive
 * record class is registered with schema 1 and can be created by name.
 */
#include "model/kestServerInfo.h"

#include "model/kestCatalogStatus.h"
#include "model/kestRecordClasses.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "model/kestVaultStatusInfo.h"
#include "platform/CException.h"
#include "protocol/XMLStoreException.h"
#include "support/RecordArchiveBytes.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

TEST(kestServerRecords, FreshRecordsStoreTheirDefaults)
{
    kestVaultStartupInfo startup;
    kestVaultRepairInfo repair;
    kestCatalogStatus catalog;
    kestServerInfo server;
    // Each fresh record's stored bytes are pinned whole, so any default value or field-order
    // change shows here.
    EXPECT_EQ(StoredBytes(startup), QByteArray::fromHex("000000000100000000000000"));
    EXPECT_EQ(StoredBytes(repair), QByteArray::fromHex("000000000000000000000000"));
    const QByteArray emptyCatalog =
        QByteArray::fromHex("000000000000000000000000000000000000000000000000fffeff00fffeff00");
    EXPECT_EQ(StoredBytes(catalog), emptyCatalog);
    EXPECT_EQ(StoredBytes(server), QByteArray::fromHex("fffeff00fffeff00fffeff00fffeff00fffeff00"));

    // Reset after a read gives exactly the fresh record back.
    LoadFrom(Le32(1) + Le32(2) + Le32(3) + Le32(4) + Le32(-1) + Le32(6) + ArString("a") + ArString("b"),
             catalog);
    EXPECT_EQ(catalog.m_Count1, 0xFFFFFFFFu);
    EXPECT_EQ(catalog.m_Text2, "b");
    // Reset after a load must reproduce the fresh record's bytes exactly.
    catalog.Reset();
    EXPECT_EQ(StoredBytes(catalog), emptyCatalog);
}

TEST(kestServerRecords, ServerTextsInFieldOrder)
{
    const QByteArray bytes = ArString("1") + ArString("2") + ArString("3") + ArString("4") + ArString("HOST");
    kestServerInfo server;
    LoadFrom(bytes, server);
    EXPECT_EQ(server.m_Text1, "1");
    EXPECT_EQ(server.m_Text4, "4");
    // The fifth text is the server computer name, and the four before it fill m_Text1 to m_Text4
    // in order.
    EXPECT_EQ(server.m_ServerComputerName, "HOST");
    EXPECT_EQ(StoredBytes(server), bytes);

    kestServerInfo truncated;
    try {
        // One byte short of the last text must throw CArchiveException instead of loading a
        // partial record.
        LoadFrom(bytes.left(bytes.size() - 1), truncated);
        ADD_FAILURE() << "short archive accepted";
    } catch (CArchiveException* e) {
        e->Delete();
    }
}

TEST(kestVaultStatusInfo, PositionalFormPutsTheErrorLast)
{
    kestVaultStatusInfo status;
    status.SetProgress(3, 10);
    // The written order is request, text, position, maximum, error code and error message.
    // SetProgress fills only the position (3) and the maximum (10).
    EXPECT_EQ(WrittenBytes(status), Le32(0) + Wstr("") + Le32(3) + Le32(10) + Le32(0) + Wstr(""));

    const QByteArray running = Le32(85) + Wstr("Indexing") + Le32(1) + Le32(4) + Le32(7) + Wstr("bad");
    kestVaultStatusInfo read;
    ASSERT_EQ(read.Read(*ReadingStoreOver(running)), 1);
    kestVaultStatusInfo copy;
    // The copy must carry request, progress and error, because every getter below reads the copy
    // and not read.
    copy = read;
    EXPECT_EQ(copy.GetRequest(), 85);
    kestError error;
    EXPECT_EQ(copy.GetError(error).GetErrorCode(), 7);
    EXPECT_EQ(error.GetErrorMessage(), "bad");
    qint32 pos = 0, maxPos = 0;
    copy.GetProgress(pos, maxPos);
    EXPECT_EQ(maxPos, 4);
    EXPECT_EQ(WrittenBytes(copy), running);

    try {
        // Twenty bytes stop inside the record, so Read throws XMLStoreException.
        read.Read(*ReadingStoreOver(running.left(20)));
        ADD_FAILURE() << "short stream accepted";
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    }
}

TEST(kestRecordClasses, EveryArchiveRecordIsRegisteredWithSchemaOne)
{
    RegisterRecordClasses();
    RegisterRecordClasses(); // a second call is harmless
    for (const char* name : {"kestProjectInfo", "kestGlobalSettings", "kestProjects", "kestDeleteRevInfo",
                             "kestRevisionInfo", "kestServerInfo", "kestVaultRepairInfo", "kestCatalogStatus",
                             "kestVaultStartupInfo", "kestFileData", "kestRequestHeader"}) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        // Every listed record must carry schema 1 and create an object of its own runtime class.
        EXPECT_EQ(cls->m_wSchema, 1) << name;
        std::unique_ptr<CObject> made(cls->CreateObject());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->GetRuntimeClass(), cls) << name;
    }
}
