#pragma once
// What one reply from outside may hold once decoded. A peer chooses its
// counts and lengths freely, so each reply gets a budget (a process-wide
// setting, generous by default) that its strings, lists and containers count
// against; a count or length that could not fit is refused before anything
// is allocated for it, and a reply that runs through its budget stops there.

#include <QtGlobal>

#include <atomic>

class ReplyBudget
{
public:
    static constexpr qint64 kDefaultLimit = qint64(1) << 30;

    // Process-wide; a value below 1 restores the default.
    static void SetLimit(qint64 bytes);
    static qint64 Limit();

    ReplyBudget() : m_left(Limit()) {}

    // Counts bytes the reply now holds; false (nothing counted) when they no
    // longer fit.
    bool Take(quint64 bytes);
    // Whether count elements of at least elementCost bytes each could still
    // fit; nothing is counted.
    bool Fits(quint64 count, quint64 elementCost) const;
    qint64 Left() const { return m_left; }

    // Take and Fits that throw the framework's archive exception (end of
    // file) instead.
    void Charge(quint64 bytes);
    void RequireRoom(quint64 count, quint64 elementCost) const;

private:
    static std::atomic<qint64> s_limit;
    qint64 m_left;
};
