#pragma once
// Asks for one user's record. The code travels in the header only; an empty
// name is sent as it stands.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetUserInfo : public kestRequestInfo
{
public:
    explicit kestRequestGetUserInfo(int requestCode) : m_requestCode(requestCode) {}

    void SetUser(const QString& user) { m_User = user; }
    QString GetUser() const { return m_User; }

    int IsValid() const override { return 1; }
    int GetRequestCode() const override { return m_requestCode; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("User", m_User);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_User = store.ReadString("User");
        return 1;
    }

private:
    QString m_User;
    int m_requestCode;
};
