/*
 * Checks kestDocFilter, which turns filter texts split at commas or semicolons into name rules
 * that ignore case, and kestDocFilterRule, which parses one pattern. Each filter is built fresh
 * through AddFilter or AddRule and then asked about names with Matches, so no state carries
 * between cases. A leading '-' makes a rule exclude names. A star at the start, at the end or at
 * both chooses ends-with, starts-with or contains matching. Texts are kept exactly as added, and
 * RemoveFilter must be given the same text to drop the rules it made.
 */
#include "model/kestDocFilter.h"

#include <gtest/gtest.h>

TEST(kestDocFilter, MatchesNamesAgainstItsTexts)
{
    struct Case
    {
        QStringList texts;
        const char* name;
        bool passes;
    };
    // Each row gives the texts added, the name asked about and whether it passes. With no texts
    // the filter passes everything, and "*def*ignored" shows that the text after the second star
    // is dropped, so only "def" is looked for.
    const Case cases[] = {
        {{}, "anything.doc", true},
        {{"*.tmp"}, "A.TMP", true},
        {{"*.tmp"}, "a.tmp.txt", false},
        {{"-*.tmp"}, "A.TMP", false},
        {{"-*.tmp"}, "a.tmp.txt", true},
        {{"abc*"}, "ABCdef", true},
        {{"abc*"}, "xabc", false},
        {{"*def*"}, "xDEFy", true},
        {{"*def*"}, "xdey", false},
        {{"*def*ignored"}, "xdefy", true},
        {{"*.doc,*.xls"}, "budget.XLS", true},
        {{"*.doc;*.xls"}, "budget.ppt", false},
        // A pattern without a star is the whole name, in any case.
        {{"Readme.txt"}, "README.TXT", true},
        {{"Readme.txt"}, "readme.txt.bak", false},
        {{"-readme.txt"}, "other.txt", true},
        // "-" alone and blanks give a rule that passes every name.
        {{"-"}, "x", true},
        {{"*.a;  ;"}, "x", true},
        // Any one matching rule lets a name pass.
        {{"-*.tmp", "*.doc"}, "a.tmp", false},
        {{"-*.tmp", "*.doc"}, "a.txt", true},
        // Two adjacent separators keep the second in the last piece.
        {{"*.a;;b"}, ";b", true},
        {{"*.a;;b"}, "b", false},
    };
    // A new filter for each case keeps rules from earlier rows out of later answers.
    for (const Case& c : cases) {
        kestDocFilter filter;
        for (const QString& text : c.texts)
            ASSERT_TRUE(filter.AddFilter(text)) << text.toStdString();
        EXPECT_EQ(filter.Matches(c.name), c.passes) << c.texts.join('|').toStdString() << " / " << c.name;
    }
}

TEST(kestDocFilter, RefusesMisplacedStarsAndRepeats)
{
    kestDocFilter filter;
    // A piece with a star in its middle refuses the whole text, even though "x" alone would parse.
    // Adding the same text twice is refused, while a text that differs only in case is accepted.
    EXPECT_FALSE(filter.AddFilter("a*b"));
    EXPECT_FALSE(filter.AddFilter("x;a*b"));
    EXPECT_TRUE(filter.AddFilter("x;y"));
    EXPECT_FALSE(filter.AddFilter("x;y"));
    EXPECT_TRUE(filter.AddFilter("X;Y"));
    EXPECT_TRUE(kestDocFilter::IsValidFilterText(""));
    EXPECT_TRUE(kestDocFilter::IsValidFilterText("*a*b*"));
    EXPECT_FALSE(kestDocFilter::IsValidFilterText("a**"));

    // A doubled separator ends the splitting: "a;;b,c" gives "a" and then the rest, starting at
    // the second separator, with its comma left whole. A trailing separator adds no empty piece,
    // and a leading one stays inside the text.
    EXPECT_EQ(kestDocFilter::SplitFilterText("a;;b,c"), (QStringList{"a", ";b,c"}));
    EXPECT_EQ(kestDocFilter::SplitFilterText("a,b;"), (QStringList{"a", "b"}));
    EXPECT_EQ(kestDocFilter::SplitFilterText(",a"), QStringList{",a"});
}

TEST(kestDocFilter, RulesFollowAddedAndRemovedTexts)
{
    kestDocFilter filter;
    // The one text "*.doc,*.xls" makes two rules, and "a.txt" matches neither, so it fails.
    ASSERT_TRUE(filter.AddFilter("*.doc,*.xls"));
    EXPECT_FALSE(filter.Matches("a.txt"));
    EXPECT_EQ(filter.GetRuleCount(), 2);

    // Removing a text that was never added returns false and leaves both rules in place.
    EXPECT_FALSE(filter.RemoveFilter("*.txt"));
    EXPECT_EQ(filter.GetRuleCount(), 2);
    EXPECT_FALSE(filter.Matches("a.txt"));

    // Removing the whole added text drops both of its rules, and a filter with no rules passes
    // every name.
    EXPECT_TRUE(filter.RemoveFilter("*.doc,*.xls"));
    EXPECT_TRUE(filter.Matches("a.txt"));
    EXPECT_EQ(filter.GetRuleCount(), 0);

    // Rules added by hand drop a pattern that does not parse.
    EXPECT_TRUE(filter.AddRule("*.pdf"));
    EXPECT_FALSE(filter.AddRule("a*b"));
    EXPECT_EQ(filter.GetRuleCount(), 1);
    // RemoveAllRules takes the count back to zero.
    filter.RemoveAllRules();
    EXPECT_EQ(filter.GetRuleCount(), 0);
}

TEST(kestDocFilterRule, ParsesKindsAndDirection)
{
    struct Case
    {
        const char* text;
        bool ok;
        int kind;
        bool include;
        const char* pattern;
    };
    // Parsing trims the spaces around the pattern and strips its stars and the leading '-'. A '-'
    // alone or a blank text parses as KindNone with an empty pattern, and the refused "a*b" leaves
    // the fresh rule at KindNone, including, with no pattern.
    const Case cases[] = {
        {"  name ", true, kestDocFilterRule::KindWhole, true, "name"},
        {"*mid*", true, kestDocFilterRule::KindContains, true, "mid"},
        {"pre*", true, kestDocFilterRule::KindStartsWith, true, "pre"},
        {"-*.tmp", true, kestDocFilterRule::KindEndsWith, false, ".tmp"},
        {"-", true, kestDocFilterRule::KindNone, false, ""},
        {"   ", true, kestDocFilterRule::KindNone, true, ""},
        {"a*b", false, kestDocFilterRule::KindNone, true, ""},
    };
    for (const Case& c : cases) {
        kestDocFilterRule rule;
        EXPECT_EQ(rule.Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(rule.GetKind(), c.kind) << c.text;
        EXPECT_EQ(rule.IsInclude(), c.include) << c.text;
        EXPECT_EQ(rule.GetPattern().toStdString(), c.pattern) << c.text;
    }
}
