/*
 * Checks the row records used by bulk load: the factory picks a record class from the document
 * type, a record frees the reference information it holds when it is deleted, even through the
 * base pointer, and a fresh kestRefInfo has fixed defaults and a flag word.
 */
#include "operations/kestBulkLoadFileData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tells when the record it belongs to has freed it.
class WatchedRefInfo : public kestRefInfo
{
public:
    // The flag is owned by the test and must outlive this object, since the destructor writes to
    // it.
    explicit WatchedRefInfo(bool* deleted) : m_deleted(deleted) {}
    ~WatchedRefInfo() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST(BulkLoadRowRecords, TheFileTypeChoosesTheVariant)
{
    struct Case
    {
        int type;
        const CRuntimeClass* expected;
    } const cases[] = {
        {2, RUNTIME_CLASS(kestBulkLoadQvFileData)},    {3, RUNTIME_CLASS(kestBulkLoadQvFileData)},
        {4, RUNTIME_CLASS(kestBulkLoadQvFileData)},    {10, RUNTIME_CLASS(kestBulkLoadAcadFileData)},
        {23, RUNTIME_CLASS(kestBulkLoadAcadFileData)}, {255, RUNTIME_CLASS(kestBulkLoadAcadFileData)},
    };
    // Types 2, 3 and 4 give the Qv variant; 10, 23 and 255 give the Acad variant.
    for (const Case& c : cases) {
        std::unique_ptr<kestBulkLoadFileData> record(
            NewBulkLoadFileData(QStringLiteral("bracket.tvrprt"), c.type));
        EXPECT_TRUE(record->IsKindOf(c.expected)) << c.type;
        EXPECT_EQ(record->m_nDocumentType, c.type);
        EXPECT_EQ(record->GetName(), QStringLiteral("bracket.tvrprt"));
        // A new record holds no reference information until SetRefInfo is called.
        EXPECT_EQ(record->GetRefInfo(), nullptr);
    }
    // A drawing fills only its references; the external list is for parts and assemblies.
    kestBulkLoadQvFileData drawing(QStringLiteral("frame.tvrdrw"), 4);
    EXPECT_TRUE(drawing.GetExternalReferences()->isEmpty());
}

TEST(BulkLoadRowRecords, DeletingARecordThroughTheBaseFreesItsReferenceInformation)
{
    bool deleted = false;
    kestBulkLoadFileData* record = NewBulkLoadFileData(QStringLiteral("title.dwg"), 10);
    // This cast holds because type 10 gives the Acad variant, as the previous test checks.
    static_cast<kestBulkLoadAcadFileData*>(record)->GetDwgReferences()->append(
        {"xref.dwg", "/d/xref.dwg", true});
    record->SetRefInfo(new WatchedRefInfo(&deleted));
    delete record;
    EXPECT_TRUE(deleted);

    // A record whose Add never attached any is deleted just as well.
    delete NewBulkLoadFileData(QStringLiteral("gear.tvrasm"), 2);
}

TEST(BulkLoadRowRecords, SettingReferenceInformationLeavesThePreviousOneToItsHolder)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto first = std::make_unique<WatchedRefInfo>(&firstDeleted);
    {
        kestBulkLoadQvFileData record(QStringLiteral("shaft.tvrprt"), 3);
        // The unique_ptr keeps ownership of first, so the record must not delete it when it is
        // replaced.
        record.SetRefInfo(first.get());
        record.SetRefInfo(new WatchedRefInfo(&secondDeleted));
    }
    EXPECT_FALSE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
}

TEST(BulkLoadRowRecords, AFreshReferenceInformationIsARevisionManagedUnknownFile)
{
    kestRefInfo info;
    EXPECT_TRUE(info.m_bRevisionManaged);
    EXPECT_FALSE(info.m_bNewDocument);
    EXPECT_FALSE(info.m_bMissing);
    EXPECT_FALSE(info.m_bExternal);
    EXPECT_EQ(info.m_nCreationTime, -1);
    EXPECT_TRUE(info.m_values.isEmpty());
    EXPECT_EQ(info.TestFlags(0xFFFFFFFFu), 0u);

    // The flag word's answers.
    EXPECT_EQ(info.SetFlags(0x5u), 0x5u);
    EXPECT_EQ(info.SetFlags(0x100u), 0x100u);
    EXPECT_EQ(info.TestFlags(0x104u), 0x104u);
    EXPECT_EQ(info.ClearFlags(0x4u), ~0x4u);
    // After setting 0x5 and then 0x100, the word is 0x105; clearing 0x4 leaves 0x101.
    EXPECT_EQ(info.TestFlags(0xFFFFFFFFu), 0x101u);
}

} // namespace
