#pragma once
// The skin framework the library works over, as a stand-in: one process-wide
// skin manager that loads no skin. With no skin loaded it has no schema and
// skins no window, so what the library asks of it changes nothing. It counts
// the calls it gets, so a caller can prove that it asked nothing.

#include "lookbridge/LookbridgeExport.h"

#include <QString>

#include <atomic>

class QWidget;

class LOOKBRIDGE_EXPORT qvSkinSchema
{
public:
    int GetClassCode(const QString& className) const;
    // False (colour untouched) for an unknown class code.
    bool GetColorProperty(int classCode, int part, int state, int property, quint32& colour) const;
};

// The frame a skinned window gets; none exists without a skin.
class LOOKBRIDGE_EXPORT qvSkinObject
{
public:
    void ResizeFrame();
};

class LOOKBRIDGE_EXPORT qvSkinManager
{
public:
    void SetAutoApplyNewWindows(bool apply);
    bool GetAutoApplyNewWindows() const { return m_autoApply; }
    // Null names unload the skin; this stand-in never holds one.
    bool LoadSkin(const QString& skinPath, const QString& iniFileName);
    void ApplyWindow(QWidget* window);
    qvSkinObject* Lookup(QWidget* window);
    qvSkinSchema* GetSchema();

    // Calls made to the manager since the process started.
    long CallCount() const { return m_calls.load(); }

private:
    std::atomic<long> m_calls{0};
    std::atomic<bool> m_autoApply{true};
};

// The one skin manager of the process.
LOOKBRIDGE_EXPORT qvSkinManager* XTPSkinManager();
