/*
 * Blocks the skinning of new windows when built and resumes it when destroyed, on the given
 * object; assignment copies only the pointer.
 */
#include "lookbridge/qvSkinBlocker.h"

#include "lookbridge/CLookbridge.h"

qvSkinBlocker::qvSkinBlocker(CLookbridge* skinning) : m_pLookbridge(skinning)
{
    if (m_pLookbridge)
        m_pLookbridge->BlockSkinning();
}

qvSkinBlocker::~qvSkinBlocker()
{
    if (m_pLookbridge)
        m_pLookbridge->ResumeSkinning();
}

qvSkinBlocker& qvSkinBlocker::operator=(const qvSkinBlocker& other)
{
    m_pLookbridge = other.m_pLookbridge;
    return *this;
}
