#pragma once
// Asks for the name of a new custom property.

#include "pages/server/kestNameDialogBase.h"

class kestAddPropertyDialog : public kestNameDialogBase
{
public:
    static constexpr unsigned int IDD = 703;
    explicit kestAddPropertyDialog(QWidget* parent = nullptr) : kestNameDialogBase(IDD, 1059, 105, 0, parent) {}
};
