/*
 * Pairs a definition list with its options as one payload, deleting them only when it has been
 * told it owns them. Write and Read handle the list before the options.
 */
#include "model/kestAcadDrawingInfo.h"

#include "model/kestAcadDrawingData.h"
#include "protocol/XMLStore.h"

kestAcadDrawingInfo::~kestAcadDrawingInfo()
{
    release();
}

void kestAcadDrawingInfo::release()
{
    if (m_owns) {
        delete m_list;
        delete m_options;
    }
    m_list = nullptr;
    m_options = nullptr;
}

void kestAcadDrawingInfo::Init(kestAcadDrawingDataMap* list, kestAcadTitleBlockOptions* options, int owns)
{
    // An owned object that is passed again is kept, not deleted. The new owns flag then applies to
    // both pointers.
    if (m_owns) {
        if (list != m_list)
            delete m_list;
        if (options != m_options)
            delete m_options;
    }
    m_list = list;
    m_options = options;
    m_owns = owns;
}

int kestAcadDrawingInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting() || !m_list || !m_options)
        return 0;
    m_list->Write(store);
    m_options->Write(store);
    return 1;
}

int kestAcadDrawingInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    if (m_owns) {
        if (!m_list)
            m_list = new kestAcadDrawingDataMap;
        if (!m_options)
            m_options = new kestAcadTitleBlockOptions;
    }
    // A non-owning record never allocates, so it reads only into objects that are already
    // attached.
    if (!m_list || !m_options)
        return 0;
    m_list->Read(store);
    m_options->Read(store);
    return 1;
}
