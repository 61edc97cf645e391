/*
 * Stores or loads the server description in the archive: the four texts, then the computer name.
 */
#include "model/kestServerInfo.h"

#include "model/kestRecordArchive.h"

IMPLEMENT_SERIAL(kestServerInfo, 1)

void kestServerInfo::Serialize(CArchive& ar)
{
    for (QString* text : {&m_Text1, &m_Text2, &m_Text3, &m_Text4, &m_ServerComputerName})
        kestRecordArchive::SerializeString(ar, *text);
}
