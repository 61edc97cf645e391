#include "platform/ReplyBudget.h"

#include "platform/CException.h"

std::atomic<qint64> ReplyBudget::s_limit{ReplyBudget::kDefaultLimit};

void ReplyBudget::SetLimit(qint64 bytes)
{
    s_limit.store(bytes > 0 ? bytes : kDefaultLimit);
}

qint64 ReplyBudget::Limit()
{
    return s_limit.load();
}

bool ReplyBudget::Take(quint64 bytes)
{
    if (bytes > quint64(m_left))
        return false;
    m_left -= qint64(bytes);
    return true;
}

bool ReplyBudget::Fits(quint64 count, quint64 elementCost) const
{
    // Compared by division, so a forged count cannot overflow the product.
    return elementCost == 0 || count <= quint64(m_left) / elementCost;
}

// A reply that claims more than it may hold is read as one that stopped
// short: the same failure its bytes running out would have given.
void ReplyBudget::Charge(quint64 bytes)
{
    if (!Take(bytes))
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

void ReplyBudget::RequireRoom(quint64 count, quint64 elementCost) const
{
    if (!Fits(count, elementCost))
        AfxThrowArchiveException(CArchiveException::endOfFile);
}
