/*
 * Response with a status name and a new-document flag, sent as "Status" then "IsNewDocStatus". No
 * base fields are written or read, and the flag stays false until it is set or read.
 */
#pragma once
// The status of a revision. No error travels, so a read keeps code 0.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QString>

class kestResponseGetDocStatus : public kestResponseInfo
{
public:
    void SetStatus(const QString& status) { m_Status = status; }
    QString GetStatus() const { return m_Status; }
    void SetIsNewDocStatus(bool isNewDocStatus) { m_IsNewDocStatus = isNewDocStatus; }
    bool GetIsNewDocStatus() const { return m_IsNewDocStatus; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Status", m_Status);
        store.WriteBool("IsNewDocStatus", m_IsNewDocStatus);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_Status = store.ReadString("Status");
        m_IsNewDocStatus = store.ReadBool("IsNewDocStatus");
        return 1;
    }

private:
    QString m_Status;
    bool m_IsNewDocStatus = false;
};
