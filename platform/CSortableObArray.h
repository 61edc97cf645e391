#pragma once
// The framework's array of object pointers with an in-place sort. The array
// never owns its elements: an owner that holds objects deletes them itself
// before the array goes. Every index is checked; a bad one raises the
// invalid-argument exception.

#include <QList>

class CObject;

class CSortableObArray
{
public:
    // Non-zero when the first element must come before the second; a strict order.
    using CompareFunc = int (*)(CObject* first, CObject* second);

    CSortableObArray() = default;
    virtual ~CSortableObArray() = default;

    CSortableObArray(const CSortableObArray&) = delete;
    CSortableObArray& operator=(const CSortableObArray&) = delete;

    qsizetype GetSize() const { return m_elements.size(); }
    qsizetype GetCount() const { return m_elements.size(); }
    bool IsEmpty() const { return m_elements.isEmpty(); }
    qsizetype GetUpperBound() const { return m_elements.size() - 1; }

    CObject* GetAt(qsizetype index) const;
    void SetAt(qsizetype index, CObject* element);
    CObject*& ElementAt(qsizetype index);
    CObject* operator[](qsizetype index) const { return GetAt(index); }
    CObject*& operator[](qsizetype index) { return ElementAt(index); }

    qsizetype Add(CObject* element);
    // An index up to the size inserts; past it the array grows with nulls first.
    void InsertAt(qsizetype index, CObject* element, qsizetype count = 1);
    void RemoveAt(qsizetype index, qsizetype count = 1);
    void RemoveAll() { m_elements.clear(); }
    // Growing adds null elements; shrinking drops the last ones without deleting them.
    void SetSize(qsizetype size);

    void Sort(CompareFunc less);
    // Nothing happens for equal indices or an index outside the array.
    void SwapElements(qsizetype first, qsizetype second);
    qsizetype SetAtIndex(qsizetype index, CObject* element);

private:
    void check(qsizetype index) const;

    QList<CObject*> m_elements;
};
