/*
 * Keeps one process-wide map from class name to runtime class, guarded by a mutex so that
 * registration and lookup may come from any thread.
 */
#include "platform/CObject.h"

#include <QHash>
#include <QMutex>

namespace {

struct ClassRegistry
{
    QMutex lock;
    QHash<QString, const CRuntimeClass*> byName;
};

ClassRegistry& registry()
{
    // A function-local static is built on first use, so a registration made from another static
    // initializer finds it ready.
    static ClassRegistry instance;
    return instance;
}

} // namespace

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    if (!cls)
        return;
    ClassRegistry& r = registry();
    QMutexLocker guard(&r.lock);
    // insert replaces any entry with the same name, so later lookups return the class registered
    // last.
    r.byName.insert(QString::fromLatin1(cls->m_lpszClassName), cls);
}

const CRuntimeClass* CRuntimeClass::FromName(const QString& name)
{
    ClassRegistry& r = registry();
    QMutexLocker guard(&r.lock);
    // An unknown name yields null.
    return r.byName.value(name, nullptr);
}
