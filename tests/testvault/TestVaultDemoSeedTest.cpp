// The demo vaults' documents carry dates of a vault in use: made months
// before the vault starts, each revision saved after the one before, none
// in the future. The large demo's own project is dated as the rest.

#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

TEST(TestVaultDemoSeed, DocumentsAreDatedDaysToMonthsBeforeTheVaultStarts)
{
    constexpr qint64 kDay = 86400;
    const struct
    {
        const char* name;
        std::function<void(TestVaultState&)> seed;
    } seeds[] = {{"demo", TestVaultSeed::Demo}, {"large demo", TestVaultSeed::Large}};
    for (const auto& seed : seeds) {
        TestVaultState state;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        seed.seed(state);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const QList<TestVaultDocument> documents = state.Documents().Documents();
        ASSERT_FALSE(documents.isEmpty()) << seed.name;
        for (const TestVaultDocument& document : documents) {
            const std::string name = std::string(seed.name) + ": " + document.Name.toStdString();
            EXPECT_GE(document.CreatedTime, before - 365 * kDay) << name;
            qint64 previous = document.CreatedTime;
            for (const TestVaultRevision& revision : document.Revisions) {
                EXPECT_GT(revision.SavedTime, previous) << name;
                EXPECT_LE(revision.SavedTime, after - kDay) << name;
                EXPECT_EQ(revision.ModifiedDateTime,
                          QDateTime::fromSecsSinceEpoch(revision.SavedTime, Qt::UTC)
                              .toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")))
                    << name;
                previous = revision.SavedTime;
            }
            const QString made = QDateTime::fromSecsSinceEpoch(document.CreatedTime, Qt::UTC)
                                     .toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
            for (const TestVaultHistoryEntry& entry : document.History)
                EXPECT_EQ(entry.Date, made) << name;
            // One undated document says it; thousands more would bury it.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}
