#pragma once
// The progress of a long server operation: the request still running (0 once
// it has ended), a progress text and position, and the outcome.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

#include <QString>

class kestVaultStatusInfo : public XMLObj
{
public:
    kestVaultStatusInfo() = default;
    kestVaultStatusInfo(const kestVaultStatusInfo& other) = default;
    kestVaultStatusInfo& operator=(const kestVaultStatusInfo& other) = default;
    ~kestVaultStatusInfo() override = default;

    qint32 GetRequest() const { return m_Request; }
    void GetValue(QString& value) const { value = m_Value; }
    kestError GetError(kestError& error) const
    {
        error = m_error;
        return error;
    }
    void SetError(const kestError& error) { m_error = error; }
    void GetProgress(qint32& pos, qint32& maxPos) const
    {
        pos = m_Pos;
        maxPos = m_MaxPos;
    }
    void SetProgress(qint32 pos, qint32 maxPos)
    {
        m_Pos = pos;
        m_MaxPos = maxPos;
    }

    // "Request", "Value", "Pos", "MaxPos", then the error's own values.
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    qint32 m_Request = 0;
    QString m_Value;
    qint32 m_Pos = 0;
    qint32 m_MaxPos = 0;

private:
    kestError m_error;
};
