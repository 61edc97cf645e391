#pragma once
// One vault user as the server keeps it. The password travels because the
// server asks for it; it is never logged or shown.

#include "protocol/XMLObj.h"

#include <QString>

class kestUserInfo : public XMLObj
{
public:
    kestUserInfo() { Clear(); }
    ~kestUserInfo() override = default;

    // Every text emptied and IsAdmin false.
    void Clear();

    // Seven strings, then "IsAdmin" as 1 or 0.
    int Write(XMLStore& store) const override;
    // Any non-zero "IsAdmin" counts as set.
    int Read(XMLStore& store) override;

    QString m_UserName;
    QString m_DisplayName;
    QString m_Email;
    QString m_Comment;
    QString m_Password;
    QString m_CustomPropertyString;
    QString m_CustomPropertyFilter;
    bool m_IsAdmin = false;
};
