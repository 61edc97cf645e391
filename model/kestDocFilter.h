#pragma once
// Decides whether a document name passes a set of name patterns. A filter
// text is a list of patterns separated by ';' or ','; a pattern may have a
// star at its start, its end or both, and a leading '-' makes it exclude.
// Names are compared without regard to case.

#include "model/kestStringSet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class kestDocFilterRule
{
public:
    enum Kind
    {
        KindNone = 0,       // matches every name
        KindWhole = 1,      // no star: the whole name
        KindContains = 2,   // *pattern*
        KindStartsWith = 3, // pattern*
        KindEndsWith = 4,   // *pattern
    };

    virtual ~kestDocFilterRule() = default;

    // Sets the rule from one pattern; false for a star that is neither first
    // nor last.
    bool Parse(const QString& text);
    // An including rule matches the names that fit it, an excluding one the
    // names that do not.
    bool Matches(const QString& name) const;

    int GetKind() const { return m_kind; }
    bool IsInclude() const { return m_include; }
    QString GetPattern() const { return m_pattern; }

private:
    int m_kind = KindNone;
    bool m_include = true;
    QString m_pattern;
};

class kestDocFilter
{
public:
    kestDocFilter();
    virtual ~kestDocFilter();

    kestDocFilter(const kestDocFilter&) = delete;
    kestDocFilter& operator=(const kestDocFilter&) = delete;

    // True when every piece of the text is a valid pattern; an empty text is.
    static bool IsValidFilterText(const QString& text);
    // The pieces of a filter text. Splitting stops at a separator that
    // begins what is left, which then stays one piece with its separator.
    static QStringList SplitFilterText(const QString& text);

    // False for an invalid text or one already held (with regard to case).
    bool AddFilter(const QString& text);
    bool RemoveFilter(const QString& text);
    // True with no rules, else when at least one rule matches. Rebuilds the
    // rules from the texts first when they changed.
    bool Matches(const QString& name);

    // Parses one pattern into a new rule and keeps it; false when it does not parse.
    bool AddRule(const QString& text);
    void RemoveAllRules();
    int GetRuleCount() const { return int(m_rules.size()); }

private:
    kestStringSet m_texts;
    bool m_bRebuildNeeded = true;
    // The filter owns its rules.
    std::vector<std::unique_ptr<kestDocFilterRule>> m_rules;
};
