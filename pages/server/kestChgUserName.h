#pragma once
// Changes a user: the new login name beside the current one (m_strOldName),
// the password, texts and restriction. The page decides whether the name
// changed; an empty restriction text with a chosen property is accepted.

#include "pages/server/kestUserDialogBase.h"

class kestChgUserName : public kestUserDialogBase
{
public:
    static constexpr unsigned int IDD = 709;
    explicit kestChgUserName(QWidget* parent = nullptr)
        : kestUserDialogBase(IDD, {1024, 1023, 1022, 1026, 1027, 1028, 1376, 1377, 1380, 1378, 111, false}, parent)
    {
    }
};
