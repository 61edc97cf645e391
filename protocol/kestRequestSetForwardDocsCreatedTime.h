#pragma once
// Sets the creation times of documents loaded in bulk: the documents, their
// configurations, then one time per document (the low 32 bits of each).

#include "protocol/kestRequestInfo.h"

#include <QList>
#include <QStringList>

class kestRequestSetForwardDocsCreatedTime : public kestRequestInfo
{
public:
    // Refuses, changing nothing, an empty document or configuration list and
    // a time list shorter than the documents; otherwise takes one time per
    // document.
    bool SetDocsTimesConfigs(const QStringList& docs, const QList<qint64>& times, const QStringList& configs);

    int GetDocs(QStringList& docs) const
    {
        docs = m_Docs;
        return int(docs.size());
    }
    int GetConfigs(QStringList& configs) const
    {
        configs = m_Configs;
        return int(configs.size());
    }
    // Empty when no times are held.
    QList<qint64> GetTimes() const { return m_times; }
    bool HasTimes() const { return m_hasTimes; }

    // With documents, only when their times are held; without, only when none are.
    int IsValid() const override { return m_Docs.isEmpty() ? !m_hasTimes : m_hasTimes; }
    int GetRequestCode() const override { return 72; }

    // "Request", "Docs", "Configs", then one "CTime" per document.
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    QStringList m_Docs;
    QStringList m_Configs;
    QList<qint64> m_times;
    bool m_hasTimes = false;
};
