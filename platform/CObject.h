/*
 * DECLARE_SERIAL and IMPLEMENT_SERIAL give each serializable class a static CRuntimeClass. It
 * holds the class name as the preprocessor spells it, a schema number and a factory that creates
 * an object with new. GetRuntimeClass returns that record, so IsKindOf compares records by address
 * and matches only the exact class, never a base. Register and FromName place these records in a
 * name lookup that an archive uses to find the class to create.
 */
#pragma once
// Run-time classes with schema numbers: the small part of the framework's
// object model that archives need to write and re-create objects by name.

#include <QString>

class CArchive;
class CObject;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    quint16 m_wSchema;
    CObject* (*m_pfnCreateObject)();

    // A class with no factory yields null instead of calling through a null pointer.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

    // Classes an archive may re-create by name; registering twice is harmless.
    static void Register(const CRuntimeClass* cls);
    static const CRuntimeClass* FromName(const QString& name);
};

class CObject
{
public:
    virtual ~CObject() = default;
    // A plain CObject, or a class without DECLARE_SERIAL, has no runtime class, so IsKindOf is
    // true for it only when asked about null.
    virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
    virtual void Serialize(CArchive&) {}
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass() == cls; }
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// The macro opens a public section, so members declared after it in the class stay public until
// the next access label.
#define DECLARE_SERIAL(cls)                                                                                  \
public:                                                                                                      \
    static const CRuntimeClass class##cls;                                                                   \
    static CObject* CreateObject();                                                                          \
    const CRuntimeClass* GetRuntimeClass() const override                                                    \
    {                                                                                                        \
        return &class##cls;                                                                                  \
    }

// #cls spells out the class name: IMPLEMENT_SERIAL(CItem, 2) defines the record {"CItem", 2,
// &CItem::CreateObject}, and CItem must be default-constructible.
#define IMPLEMENT_SERIAL(cls, schema)                                                                        \
    CObject* cls::CreateObject()                                                                             \
    {                                                                                                        \
        return new cls;                                                                                      \
    }                                                                                                        \
    const CRuntimeClass cls::class##cls = {#cls, quint16(schema), &cls::CreateObject};
