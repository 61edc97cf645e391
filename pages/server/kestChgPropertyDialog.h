#pragma once
// Asks for a property's new name; the old one (m_strOldName) stands beside it.

#include "pages/server/kestNameDialogBase.h"

class kestChgPropertyDialog : public kestNameDialogBase
{
public:
    static constexpr unsigned int IDD = 708;
    explicit kestChgPropertyDialog(QWidget* parent = nullptr) : kestNameDialogBase(IDD, 1057, 110, 1058, parent) {}
};
