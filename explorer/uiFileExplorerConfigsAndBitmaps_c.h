#pragma once
// A name with an object it owns; the object goes with the holder.

#include "platform/CObject.h"

#include <QString>

class uiFileExplorerConfigsAndBitmaps_c : public CObject
{
public:
    uiFileExplorerConfigsAndBitmaps_c() = default;
    explicit uiFileExplorerConfigsAndBitmaps_c(const QString& name) : m_name(name) {}
    ~uiFileExplorerConfigsAndBitmaps_c() override;
    uiFileExplorerConfigsAndBitmaps_c(const uiFileExplorerConfigsAndBitmaps_c&) = delete;
    uiFileExplorerConfigsAndBitmaps_c& operator=(const uiFileExplorerConfigsAndBitmaps_c&) = delete;

    virtual QString GetName() const { return m_name; }
    virtual CObject* GetOwnedObject() const { return m_object; }
    // Takes the object; one held before is not destroyed, its caller keeps it.
    virtual void SetOwnedObject(CObject* object) { m_object = object; }

private:
    QString m_name;
    CObject* m_object = nullptr;
};
