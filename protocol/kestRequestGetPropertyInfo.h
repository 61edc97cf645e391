/*
 * Carries a document, a revision and a configuration, all set in one call, as request 79; the body
 * is "Doc", "Rev", "Config" with no request code before them.
 */
#pragma once
// Asks for the property list of one configuration of a revision.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetPropertyInfo : public kestRequestInfo
{
public:
    kestRequestGetPropertyInfo() = default;

    void SetDocRevConfig(const QString& doc, const QString& rev, const QString& config)
    {
        m_Doc = doc;
        m_Rev = rev;
        m_Config = config;
    }
    QString GetDoc() const { return m_Doc; }
    QString GetRev() const { return m_Rev; }
    QString GetConfig() const { return m_Config; }

    // Only the document is required; an empty revision or configuration passes and is written as
    // it stands.
    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 79; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        store.WriteString("Config", m_Config);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // Read assigns the three fields in the order Write emits them, so a change to the order on
        // one side must be made on the other too.
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        m_Config = store.ReadString("Config");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Config;
};
