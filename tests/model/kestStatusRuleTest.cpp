/*
 * Checks the status rule kinds that kestStatusRuleFactory builds. It covers the text each kind
 * writes, how parsing a text sets a fresh rule or refuses it, and the access-control lists
 * surviving a text round trip. It also checks that Clone keeps values the text cannot carry,
 * comparing written bytes, and how the factory treats unknown types and null rules. The last test
 * covers kestRuleDecimalValue. Each test makes its rules by kind number through make, and results
 * are read back through GetRuleText.
 */
#include "model/kestStatusRule.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The access-control rule (kind 5) ends each count and each name in its text with this vertical
// tab, as the expected texts below show.
const QChar VT(0x000B);

// Wraps the factory's raw pointer so each rule is freed at the end of its test; for a kind outside
// 1 to 7 the factory gives null, so make yields an empty pointer.
std::unique_ptr<kestStatusRule> make(int kind)
{
    return std::unique_ptr<kestStatusRule>(kestStatusRuleFactory::Create(kind));
}

} // namespace

TEST(kestStatusRule, WritesTheRuleTextOfEachKind)
{
    EXPECT_EQ(make(1)->GetRuleText(), "00000");
    EXPECT_EQ(make(2)->GetRuleText(), "");
    EXPECT_EQ(make(4)->GetRuleText(), "10,");
    EXPECT_EQ(make(5)->GetRuleText(), QString("0000") + "0" + VT + "0" + VT);
    EXPECT_EQ(make(6)->GetRuleText(), "1");
    EXPECT_EQ(make(7)->GetRuleText(), "10,");

    // The text holds five flag digits; after SetAllow(4), GetAllow(4) still reads false, so the
    // call stored nothing.
    kestStatusRuleCheckInRevRestriction revs;
    revs.SetAllow(1, true);
    revs.SetAllow(3, true);
    revs.SetAllow(4, true); // no fifth flag
    EXPECT_EQ(revs.GetRuleText(), "00101");
    EXPECT_FALSE(revs.GetAllow(4));

    kestStatusRuleCheckInChangeStatus status;
    // Behavior 5 writes "1", the digit, a comma and the status text as given, commas in the status
    // included.
    status.SetBehavior(5, "Released, signed");
    EXPECT_EQ(status.GetRuleText(), "15,Released, signed");
    // Switching to behavior 3 drops the stored status, so the text ends at the comma.
    status.SetBehavior(3, "Released");
    EXPECT_EQ(status.GetStatus(), "");
    EXPECT_EQ(status.GetRuleText(), "13,");

    kestStatusRuleAccessControl access;
    access.SetReadRestriction(true);
    access.SetReadExceptions({"anna", "design group"});
    // Worked layout: four flag digits, the read-exception count 2, the write count 0, then each
    // name, every field closed by VT.
    EXPECT_EQ(access.GetRuleText(),
              QString("1000") + "2" + VT + "0" + VT + "anna" + VT + "design group" + VT);
}

// Each text is parsed into a fresh rule of its kind; the result is observed
// through the rule text written afterwards.
TEST(kestStatusRule, ParsesRuleTextsAndRefusesBadOnes)
{
    // code is the expected error code (0 for success), and after is the rule text written once the
    // parse is done.
    struct Case
    {
        int kind;
        QString text;
        int code;
        QString after;
    };
    // Default kind-5 text: a refused kind-5 parse leaves the rule at these defaults.
    const QString access0 = QString("0000") + "0" + VT + "0" + VT;
    // Worked cases: kind 1 needs five flag characters, so "0111" gets 83 and stays "00000"; a
    // non-digit flag such as 'a' reads as 0. Kind 4 rewrites "03" as "13," and drops "abc", which
    // has no comma. For kind 5, a count of 3 with two names writes an empty third name; a count of
    // -4 writes 0. Kind 6 writes "1" for any nonzero number.
    const Case cases[] = {
        {1, "01010", 0, "01010"},
        {1, "0111", 83, "00000"},
        {1, "1111", 83, "00000"},
        {1, "0111112", 0, "01111"}, // the last flag reads the number 112
        {1, "0a1b0", 0, "00100"},
        {2, "Archive", 0, "Archive"},
        {3, "", 0, ""},
        {4, "15,a,b", 0, "15,a,b"},
        {4, "03", 0, "13,"},
        {4, "03abc", 0, "13,"},
        {4, "1", 83, "10,"},
        {4, "12x", 83, "10,"},
        {4, "0", 83, "10,"},
        {7, "15,Obsolete", 0, "15,Obsolete"},
        {7, "1", 83, "10,"},
        {5, "10", 13, access0},
        {5, "1000", 0, QString("1000") + "0" + VT + "0" + VT},
        {5, QString("0100") + "0" + VT + "1" + VT + "bob" + VT, 0,
         QString("0100") + "0" + VT + "1" + VT + "bob" + VT},
        {5, QString("1000") + "3" + VT + "0" + VT + "a" + VT + "b", 0,
         QString("1000") + "3" + VT + "0" + VT + "a" + VT + "b" + VT + VT},
        // A count past anything the text could hold is refused, not allocated.
        {5, QString("1100") + "2000000000" + VT + "0" + VT, 13, access0},
        {5, QString("1100") + "-4" + VT + "1" + VT + "x" + VT, 0,
         QString("1100") + "0" + VT + "1" + VT + "x" + VT},
        {6, "0", 0, "0"},
        {6, " 7", 0, "1"},
        {6, " 1", 0, "1"},
        {6, "x", 0, "0"},
    };
    // A fresh rule for each case keeps one case's values out of the next; the stream text names
    // the failing kind and input.
    for (const Case& c : cases) {
        auto rule = make(c.kind);
        const kestError error = rule->ParseRuleText(c.text);
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.kind << " " << c.text.toStdString();
        EXPECT_EQ(rule->GetRuleText(), c.after) << c.kind << " " << c.text.toStdString();
    }

    auto project = make(2);
    // The cast relies on kind 2 being kestStatusRuleMoveToProject, which the factory test checks
    // through GetType.
    static_cast<kestStatusRuleMoveToProject*>(project.get())->SetProject("Kept");
    // An empty project is refused with code 13, and the project set before, "Kept", stays in
    // place.
    const kestError refused = project->ParseRuleText("");
    EXPECT_EQ(refused.GetErrorCode(), 13);
    EXPECT_EQ(refused.GetErrorMessage(), "kestStatusRuleMoveToProject() -- Empty project not supported.");
    EXPECT_EQ(project->GetRuleText(), "Kept");
}

TEST(kestStatusRule, AccessControlTextRoundTripsItsLists)
{
    kestStatusRuleAccessControl rule;
    rule.SetReadRestriction(true);
    rule.SetReadExceptions({"anna", "design group"});
    kestStatusRuleAccessControl parsed;
    // Names with spaces survive because only VT separates fields in the text.
    EXPECT_TRUE(parsed.ParseRuleText(rule.GetRuleText()).IsOK());
    QStringList names;
    // GetReadExceptions fills names and returns their count; the unset write list comes back empty
    // with 0.
    EXPECT_EQ(parsed.GetReadExceptions(names), 2);
    EXPECT_EQ(names, QStringList({"anna", "design group"}));
    EXPECT_EQ(parsed.GetWriteExceptions(names), 0);
    EXPECT_TRUE(parsed.GetReadRestriction());
    EXPECT_FALSE(parsed.GetWriteRestriction());
}

// A copy holds the same values even where the rule text cannot carry them.
TEST(kestStatusRule, CloneKeepsValuesTheTextCannotCarry)
{
    kestStatusRuleChangeOtherRevsStatus wide;
    // Behavior 12 cannot be written as a text the parser takes back, as the check at the end
    // shows.
    wide.SetBehavior(12, "ignored");
    kestStatusRuleAccessControl access;
    access.SetWriteRestriction(true);
    // This name contains the separator itself, so the text form cannot keep it apart.
    access.SetWriteExceptions({QString("a") + VT + "b"});
    kestStatusRuleCheckInRevRestriction revs;
    revs.SetAllow(2, true);
    kestStatusRuleMoveToProject project;
    project.SetProject("  Spaced");

    const kestStatusRule* rules[] = {&wide, &access, &revs, &project};
    for (const kestStatusRule* rule : rules) {
        std::unique_ptr<kestStatusRule> copy(rule->Clone());
        EXPECT_EQ(copy->GetType(), rule->GetType());
        // The stream bytes are compared rather than the texts, since the texts cannot tell these
        // values apart.
        EXPECT_EQ(WrittenBytes(*copy), WrittenBytes(*rule)) << rule->GetType();
    }
    // The text form of such a rule is still the one the format defines.
    kestStatusRuleChangeOtherRevsStatus reparsed;
    EXPECT_EQ(reparsed.ParseRuleText(wide.GetRuleText()).GetErrorCode(), 83);
}

TEST(kestStatusRule, FactoryCreatesSevenKindsAndStopsAtAnUnknownType)
{
    for (int kind = 1; kind <= 7; ++kind)
        EXPECT_EQ(make(kind)->GetType(), kind);
    EXPECT_EQ(make(0), nullptr);
    EXPECT_EQ(make(8), nullptr);

    // Type 9 is unknown: Read takes only the type word and returns null, leaving the next int
    // (1234) readable.
    const QByteArray bytes = Le32(9) + Le32(1234);
    auto store = ReadingStoreOver(bytes);
    EXPECT_EQ(kestStatusRuleFactory::Read(*store), nullptr);
    EXPECT_EQ(store->ReadInt("next"), 1234);

    XMLStore writing(XMLStore::modeWrite);
    // Writing a null rule returns 0 and puts no bytes in the store.
    EXPECT_EQ(kestStatusRuleFactory::Write(writing, nullptr), 0);
    // Reading from a store opened for writing returns null.
    EXPECT_EQ(kestStatusRuleFactory::Read(writing), nullptr);
    EXPECT_TRUE(writing.GetBytes().isEmpty());
}

TEST(kestStatusRule, DecimalValueOfRuleTexts)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading whitespace (including \v) is skipped, then an optional sign and digits up to the
    // first non-digit. No digits gives 0, and values past the int range clamp to its limits.
    const Case cases[] = {{"", 0},
                          {"x1", 0},
                          {"  42abc", 42},
                          {"-7", -7},
                          {"+3", 3},
                          {"\v5", 5},
                          {"99999999999", 2147483647},
                          {"-", 0},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(kestRuleDecimalValue(QString::fromLatin1(c.text)), c.value) << c.text;
}
