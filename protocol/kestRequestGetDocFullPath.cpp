/*
 * Implements the body of request 131: the document name, then a count, then one string per hidden
 * project.
 */
#include "protocol/kestRequestGetDocFullPath.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

int kestRequestGetDocFullPath::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Doc", m_Doc);
    store.WriteInt("proj_count", qint32(m_hiddenProjects.size()));
    for (const QString& project : m_hiddenProjects)
        store.WriteString("hidden_project", project);
    return 1;
}

int kestRequestGetDocFullPath::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Doc = store.ReadString("Doc");
    m_hiddenProjects.clear();
    // The count read here both sizes the reserve and sets how many "hidden_project" strings
    // follow, so it must match what Write put under "proj_count".
    const qint32 count = ReadBoundedCount(store, "proj_count", kestStreamLimits::kMinStringBytes);
    m_hiddenProjects.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        m_hiddenProjects.append(store.ReadString("hidden_project"));
    return 1;
}
