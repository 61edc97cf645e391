#pragma once
// Asks for the preview image of one configuration of a revision.

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetPreviewBitmap : public kestRequestInfo
{
public:
    kestRequestGetPreviewBitmap() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }
    void SetConfig(const QString& config) { m_Config = config; }
    QString GetConfig() const { return m_Config; }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 13; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        // A failing stream ends the body here; what went before stays.
        try {
            kestRequestInfo::Write(store);
            store.WriteString("Doc", m_Doc);
            store.WriteString("Rev", m_Rev);
            store.WriteString("Config", m_Config);
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
            return 0;
        }
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // A failing stream ends the body here; what went before stays.
        try {
            kestRequestInfo::Read(store);
            m_Doc = store.ReadString("Doc");
            m_Rev = store.ReadString("Rev");
            m_Config = store.ReadString("Config");
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
            return 0;
        }
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Config;
};
