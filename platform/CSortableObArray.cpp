/*
 * Wraps a QList of object pointers with checked access: reading or replacing at an index outside
 * the list, or passing a negative index or count, throws through AfxThrowInvalidArgException.
 * SwapElements instead ignores bad indices. Sorting gives SortRange index-based less-than and swap
 * callbacks, and the swaps go through SwapElements.
 */
#include "platform/CSortableObArray.h"

#include "platform/CException.h"
#include "platform/SortRange.h"

#include <utility>

void CSortableObArray::check(qsizetype index) const
{
    if (index < 0 || index >= m_elements.size())
        AfxThrowInvalidArgException();
}

CObject* CSortableObArray::GetAt(qsizetype index) const
{
    check(index);
    return m_elements.at(index);
}

void CSortableObArray::SetAt(qsizetype index, CObject* element)
{
    check(index);
    m_elements[index] = element;
}

CObject*& CSortableObArray::ElementAt(qsizetype index)
{
    check(index);
    return m_elements[index];
}

qsizetype CSortableObArray::Add(CObject* element)
{
    m_elements.append(element);
    // The new element's index is one less than the new size.
    return m_elements.size() - 1;
}

void CSortableObArray::InsertAt(qsizetype index, CObject* element, qsizetype count)
{
    if (index < 0 || count < 0)
        AfxThrowInvalidArgException();
    // Inserting at 5 into 3 elements first pads the list to 5 with nulls, so the new elements land
    // at 5 onward.
    if (index > m_elements.size())
        m_elements.resize(index, nullptr);
    // count copies of the same pointer go in; a count of 0 still pads but inserts nothing.
    m_elements.insert(index, count, element);
}

void CSortableObArray::RemoveAt(qsizetype index, qsizetype count)
{
    // The whole range must lie inside the list: removing 2 at index 4 of 5 elements throws.
    if (index < 0 || count < 0 || index + count > m_elements.size())
        AfxThrowInvalidArgException();
    m_elements.remove(index, count);
}

void CSortableObArray::SetSize(qsizetype size)
{
    if (size < 0)
        AfxThrowInvalidArgException();
    m_elements.resize(size, nullptr);
}

void CSortableObArray::Sort(CompareFunc less)
{
    SortRange::Sort(
        m_elements.size(), [&](qsizetype i, qsizetype j) { return less(GetAt(i), GetAt(j)) != 0; },
        [&](qsizetype i, qsizetype j) { SwapElements(i, j); });
}

void CSortableObArray::SwapElements(qsizetype first, qsizetype second)
{
    if (first == second || first < 0 || second < 0 || first >= m_elements.size() ||
        second >= m_elements.size())
        return;
    std::swap(m_elements[first], m_elements[second]);
}

qsizetype CSortableObArray::SetAtIndex(qsizetype index, CObject* element)
{
    SetAt(index, element);
    // Returns the index it was given, once SetAt has accepted it; an out-of-range index throws
    // first.
    return index;
}
