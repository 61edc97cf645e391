/*
 * Builds the index of a list, each text pointing at the position where it first appears in the
 * list.
 */
#include "readers/kestNoCaseIndex.h"

kestNoCaseIndex kestNoCaseIndex::Of(const QStringList& texts)
{
    kestNoCaseIndex index;
    index.Reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        index.Insert(texts[i], i);
    return index;
}
