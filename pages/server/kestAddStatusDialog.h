#pragma once
// Asks for the name of a new workflow status.

#include "pages/server/kestNameDialogBase.h"

class kestAddStatusDialog : public kestNameDialogBase
{
public:
    static constexpr unsigned int IDD = 704;
    explicit kestAddStatusDialog(QWidget* parent = nullptr) : kestNameDialogBase(IDD, 1120, 261, 0, parent) {}
};
