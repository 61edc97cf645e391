#pragma once
// The vault's start-up options: on or off, and one of two choices.

#include "platform/CObject.h"

class kestVaultStartupInfo : public CObject
{
    DECLARE_SERIAL(kestVaultStartupInfo)

public:
    void Serialize(CArchive& ar) override;

    qint32 m_Enabled = 0;
    qint32 m_FirstChoice = 1;
    qint32 m_SecondChoice = 0;
};
