/*
 * Tests how kestHistoryEntry formats its date under fixed default locales. Also tests
 * kestHistoryInfo's positional form: a count, then date, user, action and note strings for each
 * entry. It covers iteration with GetNext, refusal of empty texts, and the mode guard.
 */
#include "model/kestHistoryInfo.h"
#include "support/StreamFixture.h"

#include "PositionalBytes.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Pins the default locale for one test and puts the previous one back.
struct PinnedLocale
{
    // Built before the constructor body runs, so it captures the default that was in force before
    // the pin.
    QLocale previous;
    explicit PinnedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Restoring here keeps a case's locale from leaking into later cases or tests.
    ~PinnedLocale() { QLocale::setDefault(previous); }
};

} // namespace

TEST(kestHistoryEntry, LocalDateTimeUnderPinnedLocales)
{
    struct Case
    {
        const char* name;
        QLocale locale;
        QString date;
        QString expected;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // A month of 0 or an hour of 25 blanks that part but keeps the other. A missing time or
    // negative parts read as 0, giving midnight.
    const Case cases[] = {
        {"United States", us, "03/15/2011 14:05:09", "3/15/2011 2:05:09 PM"},
        {"Germany", de, "03/15/2011 14:05:09", "15.03.2011 14:05:09"},
        {"empty date", us, "", ""},
        {"month 0 leaves the date part empty", us, "00/15/2011 14:05:09", " 2:05:09 PM"},
        {"missing time reads as midnight", us, "03/15/2011", "3/15/2011 12:00:00 AM"},
        {"negative components count as 0", us, "03/15/2011 -1:05:09", "3/15/2011 12:05:09 AM"},
        {"hour 25 leaves the time part empty", us, "03/15/2011 25:05:09", "3/15/2011 "},
        {"text too short for a year", us, "03/15", " 12:00:00 AM"},
    };
    for (const Case& c : cases) {
        PinnedLocale pinned(c.locale);
        kestHistoryEntry entry;
        entry.SetDate(c.date);
        EXPECT_EQ(entry.GetLocalDateTime(), c.expected) << c.name;
    }
}

TEST(kestHistoryInfo, RoundTripAndRefusedEmptyTexts)
{
    kestHistoryInfo written;
    written.AddEntry()->SetValues("03/15/2011 14:05:09", "ann", "Check in", "first");
    written.AddEntry()->SetValues("03/16/2011 08:00:00", "bob", "Check out", "");
    const QByteArray bytes = WrittenBytes(written);
    EXPECT_EQ(bytes, I32(2) + Str("03/15/2011 14:05:09") + Str("ann") + Str("Check in") + Str("first") +
                         Str("03/16/2011 08:00:00") + Str("bob") + Str("Check out") + Str(""));

    kestHistoryInfo read;
    ASSERT_EQ(read.Read(*ReadingStoreOver(bytes)), 1);
    // GetNext hands out entries in write order and returns nullptr after the last.
    const kestHistoryEntry* first = read.GetNext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetUser(), "ann");
    EXPECT_EQ(first->GetNote(), "first");
    EXPECT_EQ(read.GetNext()->GetAction(), "Check out");
    EXPECT_EQ(read.GetNext(), nullptr);

    kestHistoryEntry entry;
    entry.SetUser("ann");
    // An empty text returns 0 and keeps the earlier user.
    EXPECT_EQ(entry.SetUser(""), 0);
    EXPECT_EQ(entry.SetNote(""), 0);
    EXPECT_EQ(entry.GetUser(), "ann");

    // The wrong mode touches nothing.
    XMLStore writing(XMLStore::modeWrite);
    // Read on a writing store returns 0 and keeps both entries.
    EXPECT_EQ(read.Read(writing), 0);
    EXPECT_EQ(read.GetCount(), 2);
}
