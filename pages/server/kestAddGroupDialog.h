#pragma once
// Asks for the name of a new user group.

#include "pages/server/kestNameDialogBase.h"

class kestAddGroupDialog : public kestNameDialogBase
{
public:
    static constexpr unsigned int IDD = 702;
    explicit kestAddGroupDialog(QWidget* parent = nullptr) : kestNameDialogBase(IDD, 1061, 104, 0, parent) {}
};
