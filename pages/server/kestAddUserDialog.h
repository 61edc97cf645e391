#pragma once
// Asks for a new user's login name, password, texts and restriction.

#include "pages/server/kestUserDialogBase.h"

class kestAddUserDialog : public kestUserDialogBase
{
public:
    static constexpr unsigned int IDD = 705;
    explicit kestAddUserDialog(QWidget* parent = nullptr)
        : kestUserDialogBase(IDD, {1020, 0, 1021, 1204, 1205, 1206, 1373, 1374, 1379, 1375, 106, true}, parent)
    {
    }
};
