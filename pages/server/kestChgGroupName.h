#pragma once
// Asks for a group's new name; the old one (m_strOldName) stands beside it.

#include "pages/server/kestNameDialogBase.h"

class kestChgGroupName : public kestNameDialogBase
{
public:
    static constexpr unsigned int IDD = 707;
    explicit kestChgGroupName(QWidget* parent = nullptr) : kestNameDialogBase(IDD, 1063, 108, 1062, parent) {}
};
