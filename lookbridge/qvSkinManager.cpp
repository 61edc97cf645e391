/*
 * A skin manager that holds no skin: its lookups return null or false. Every manager call adds one
 * to the call counter, and only SetAutoApplyNewWindows also stores a change.
 */
#include "lookbridge/qvSkinManager.h"

int qvSkinSchema::GetClassCode(const QString&) const
{
    return 0;
}

bool qvSkinSchema::GetColorProperty(int, int, int, int, quint32&) const
{
    return false;
}

void qvSkinObject::ResizeFrame()
{
}

void qvSkinManager::SetAutoApplyNewWindows(bool apply)
{
    ++m_calls;
    m_autoApply = apply;
}

bool qvSkinManager::LoadSkin(const QString&, const QString&)
{
    ++m_calls;
    return false;
}

void qvSkinManager::ApplyWindow(QWidget*)
{
    ++m_calls;
}

qvSkinObject* qvSkinManager::Lookup(QWidget*)
{
    ++m_calls;
    return nullptr;
}

qvSkinSchema* qvSkinManager::GetSchema()
{
    ++m_calls;
    return nullptr;
}

qvSkinManager* XTPSkinManager()
{
    // A function-local static, built on the first call and shared by every later caller.
    static qvSkinManager manager;
    return &manager;
}
