/*
 * Owns pieces of background work by shared pointer. Keep prunes pieces that have ended, JoinAll
 * waits for each piece, and EndAll first gives every piece up and then joins each one.
 */
#include "app/kestBackgroundWork.h"

#include <algorithm>
#include <utility>

void kestBackgroundWorkList::Keep(std::shared_ptr<kestBackgroundWork> work)
{
    // An ended piece is joined before it is dropped, so its thread is not left unjoined.
    std::erase_if(m_work, [](const std::shared_ptr<kestBackgroundWork>& kept) {
        if (!kept->HasEnded())
            return false;
        kept->Join();
        return true;
    });
    if (work)
        m_work.push_back(std::move(work));
}

void kestBackgroundWorkList::JoinAll()
{
    // The list is emptied before the joins, so Count reads 0 while they run.
    for (const std::shared_ptr<kestBackgroundWork>& work : std::exchange(m_work, {}))
        work->Join();
}

void kestBackgroundWorkList::EndAll()
{
    // Every piece is given up before the first is joined, so the ends overlap.
    const std::vector<std::shared_ptr<kestBackgroundWork>> ending = std::exchange(m_work, {});
    for (const std::shared_ptr<kestBackgroundWork>& work : ending)
        work->GiveUp();
    for (const std::shared_ptr<kestBackgroundWork>& work : ending)
        work->Join();
}
