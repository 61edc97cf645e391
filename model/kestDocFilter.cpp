/*
 * Parses name patterns into rules and tests document names against them. kestDocFilter keeps the
 * raw filter texts in a string set and builds its rules lazily: AddFilter and RemoveFilter only
 * mark the rules stale. The next Matches then splits every held text into pieces and parses one
 * rule per piece. A name passes when any rule accepts it.
 */
#include "model/kestDocFilter.h"

bool kestDocFilterRule::Parse(const QString& text)
{
    QString rest = text.trimmed();
    // A lone '-' makes the rule exclude but leaves the kind as it was, so a fresh rule stays
    // KindNone and still matches every name.
    if (!rest.isEmpty()) {
        m_include = !rest.startsWith(QLatin1Char('-'));
        if (!m_include)
            rest.remove(0, 1);
    }
    if (rest.isEmpty())
        return true;

    const QChar star = QLatin1Char('*');
    const qsizetype first = rest.indexOf(star);
    if (first < 0) {
        m_kind = KindWhole;
        m_pattern = rest;
    } else if (first == 0) {
        const qsizetype second = rest.indexOf(star, 1);
        if (second >= 0) {
            // Whatever follows the second star is ignored.
            m_kind = KindContains;
            m_pattern = rest.mid(1, second - 1);
        } else {
            m_kind = KindEndsWith;
            m_pattern = rest.mid(1);
        }
    } else {
        // A star anywhere else must be the last character: 'abc*' becomes starts-with 'abc', while
        // 'a*b' fails.
        if (first != rest.size() - 1)
            return false;
        m_kind = KindStartsWith;
        m_pattern = rest.left(first);
    }
    return true;
}

bool kestDocFilterRule::Matches(const QString& name) const
{
    if (m_kind == KindNone)
        return true;
    // Both sides are lowered on every call, so the stored pattern keeps its case.
    const QString lowerName = name.toLower();
    const QString lowerPattern = m_pattern.toLower();
    bool found = false;
    switch (m_kind) {
    case KindWhole:
        found = lowerName == lowerPattern;
        break;
    case KindContains:
        found = lowerName.contains(lowerPattern);
        break;
    case KindStartsWith:
        found = lowerName.startsWith(lowerPattern);
        break;
    case KindEndsWith:
        found = lowerName.endsWith(lowerPattern);
        break;
    }
    // For an excluding rule the result flips: '-*.tmp' accepts 'a.doc' and rejects 'b.TMP'.
    return found == m_include;
}

kestDocFilter::kestDocFilter() : m_texts(true, 11) {}

kestDocFilter::~kestDocFilter()
{
    RemoveAllRules();
}

QStringList kestDocFilter::SplitFilterText(const QString& text)
{
    static const auto nextSeparator = [](const QString& s) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == QLatin1Char(';') || s[i] == QLatin1Char(','))
                return i;
        }
        return qsizetype(-1);
    };
    QStringList pieces;
    QString rest = text;
    // A separator at index 0 ends the loop, so 'a;b,c' gives 'a', 'b', 'c' but 'a;;b' gives 'a'
    // and ';b'.
    for (qsizetype at = nextSeparator(rest); at > 0; at = nextSeparator(rest)) {
        pieces.append(rest.left(at));
        rest = rest.mid(at + 1);
    }
    if (!rest.isEmpty())
        pieces.append(rest);
    return pieces;
}

bool kestDocFilter::IsValidFilterText(const QString& text)
{
    for (const QString& piece : SplitFilterText(text)) {
        kestDocFilterRule scratch;
        if (!scratch.Parse(piece))
            return false;
    }
    return true;
}

bool kestDocFilter::AddFilter(const QString& text)
{
    if (!IsValidFilterText(text) || m_texts.Contains(text))
        return false;
    m_texts.Add(text, 1);
    m_bRebuildNeeded = true;
    return true;
}

bool kestDocFilter::RemoveFilter(const QString& text)
{
    if (!m_texts.Remove(text))
        return false;
    m_bRebuildNeeded = true;
    return true;
}

bool kestDocFilter::Matches(const QString& name)
{
    if (m_bRebuildNeeded) {
        RemoveAllRules();
        QStringList texts;
        m_texts.GetKeys(texts);
        // AddRule's false is not checked here; AddFilter already refused any text with a piece
        // that does not parse.
        for (const QString& text : texts) {
            for (const QString& piece : SplitFilterText(text))
                AddRule(piece);
        }
        m_bRebuildNeeded = false;
    }
    if (m_rules.empty())
        return true;
    // Rules combine by OR, so an excluding rule beside an including one lets through every name
    // the excluder does not match.
    for (const auto& rule : m_rules) {
        if (rule->Matches(name))
            return true;
    }
    return false;
}

bool kestDocFilter::AddRule(const QString& text)
{
    auto rule = std::make_unique<kestDocFilterRule>();
    if (!rule->Parse(text))
        return false;
    m_rules.push_back(std::move(rule));
    return true;
}

void kestDocFilter::RemoveAllRules()
{
    m_rules.clear();
}
