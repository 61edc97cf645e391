/*
 * Destroying the holder deletes the object it holds, if any.
 */
#include "explorer/uiFileExplorerConfigsAndBitmaps_c.h"

uiFileExplorerConfigsAndBitmaps_c::~uiFileExplorerConfigsAndBitmaps_c()
{
    delete m_object;
    m_object = nullptr;
}
