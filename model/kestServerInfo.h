#pragma once
// The server's description: four texts and the name of the computer the
// vault server runs on.

#include "platform/CObject.h"

#include <QString>

class kestServerInfo : public CObject
{
    DECLARE_SERIAL(kestServerInfo)

public:
    void Serialize(CArchive& ar) override;

    QString m_Text1;
    QString m_Text2;
    QString m_Text3;
    QString m_Text4;
    // Empty means the server gave no name; the start-up then opens no sheet.
    QString m_ServerComputerName;
};
