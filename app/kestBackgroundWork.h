#pragma once
// Work a window stopped waiting for that must still finish out of sight,
// such as a vault lock to release once the server has answered. The
// application keeps it until it ends; when the program ends first, every
// wait of it is given up and it is joined, which takes no longer than a
// cancelled wait does.

#include <memory>
#include <vector>

class kestBackgroundWork
{
public:
    virtual ~kestBackgroundWork() = default;
    // Every wait of the work gives up at once, and it starts nothing new.
    virtual void GiveUp() = 0;
    virtual bool HasEnded() const = 0;
    // Returns once the work's thread has ended.
    virtual void Join() = 0;
};

// Kept and ended on the window's thread only.
class kestBackgroundWorkList
{
public:
    kestBackgroundWorkList() = default;
    ~kestBackgroundWorkList() { EndAll(); }
    kestBackgroundWorkList(const kestBackgroundWorkList&) = delete;
    kestBackgroundWorkList& operator=(const kestBackgroundWorkList&) = delete;

    // Keeps the work until it ends; work that has ended meanwhile is let go.
    void Keep(std::shared_ptr<kestBackgroundWork> work);
    // Waits until each piece of work has ended on its own.
    void JoinAll();
    // Gives each piece of work up, then joins it.
    void EndAll();
    int Count() const { return int(m_work.size()); }
    // The work kept, for a window that takes a part of it over.
    const std::vector<std::shared_ptr<kestBackgroundWork>>& Kept() const { return m_work; }

private:
    std::vector<std::shared_ptr<kestBackgroundWork>> m_work;
};
