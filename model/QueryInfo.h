#pragma once
// Lets any record in the nesting of documents, revisions, configurations and
// items ask for a text that belongs to an outer layer without knowing how
// deep it sits: each record answers for its own layer and passes every other
// question to the record that owns it. The parent pointer never owns; the
// parent outlives the child because it owns it.

#include "model/QueryParams.h"

#include <QString>

#include <utility>

class QueryInfo
{
public:
    virtual ~QueryInfo() = default;
    // The empty string means that no layer answered.
    virtual QString GetQueryValue(QueryParams params) = 0;
    // Returns the previous parent.
    virtual QueryInfo* SetParentQuery(QueryInfo* parent) = 0;
    virtual QueryInfo* GetParentQuery() = 0;

protected:
    // Hands a copy of the question up; nothing is cached, every question
    // walks the chain again.
    static QString AskParent(QueryInfo* parent, const QueryParams& params)
    {
        return parent ? parent->GetQueryValue(QueryParams(params)) : QString();
    }
};

// The usual implementation: the record keeps its parent and hands up what
// it does not answer itself.
class QueryLink : public QueryInfo
{
public:
    explicit QueryLink(QueryInfo* parent = nullptr) : m_Parent(parent) {}
    QueryInfo* SetParentQuery(QueryInfo* parent) override { return std::exchange(m_Parent, parent); }
    QueryInfo* GetParentQuery() override { return m_Parent; }

protected:
    QString PassUp(const QueryParams& params) const { return AskParent(m_Parent, params); }

    QueryInfo* m_Parent;
};
