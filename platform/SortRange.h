#pragma once
// The framework's in-place sort of an indexed range: selection sort for
// ranges of up to ten elements, otherwise quicksort with a median-of-three
// pivot. Not stable. lessAt(i, j) says whether element i must come before
// element j; swapAt(i, j) exchanges them.
//
// The smaller side of each partition is sorted by recursion and the larger
// one by the loop, so the stack stays logarithmic whatever the comparator
// does; the elements end in the same places either way, because the two
// sides never touch.

#include <QtGlobal>

namespace SortRange {

template <typename LessAt, typename SwapAt>
void SelectionSort(qsizetype lo, qsizetype hi, qsizetype size, LessAt& lessAt, SwapAt& swapAt)
{
    if (lo >= size || hi >= size)
        return;
    for (qsizetype k = lo; k < hi; ++k) {
        qsizetype m = k;
        for (qsizetype i = k + 1; i <= hi; ++i) {
            if (lessAt(i, m))
                m = i;
        }
        if (m != k)
            swapAt(k, m);
    }
}

template <typename LessAt, typename SwapAt>
void QuickSort(qsizetype lo, qsizetype hi, qsizetype size, LessAt& lessAt, SwapAt& swapAt)
{
    while (lo <= hi) {
        if (lo >= size || hi >= size)
            return;
        if (hi - lo < 10) {
            SelectionSort(lo, hi, size, lessAt, swapAt);
            return;
        }
        const qsizetype mid = (lo + hi) / 2;
        qsizetype a = lo;
        qsizetype b = hi;
        if (lessAt(hi, lo)) {
            a = hi;
            b = lo;
        }
        qsizetype p = mid;
        if (lessAt(mid, a))
            p = a;
        if (lessAt(b, p))
            p = b;
        if (p != lo)
            swapAt(p, lo);

        // The pivot stays at lo while the rest is partitioned around it.
        qsizetype i = lo + 1;
        qsizetype j = hi;
        while (i < j) {
            while (i < j && lessAt(i, lo))
                ++i;
            while (i < j && !lessAt(j, lo))
                --j;
            if (i < j)
                swapAt(i, j);
        }
        const qsizetype s = lessAt(i, lo) ? i : i - 1;
        if (s != lo)
            swapAt(lo, s);

        if (s - lo < hi - s) {
            QuickSort(lo, s - 1, size, lessAt, swapAt);
            lo = s + 1;
        } else {
            QuickSort(s + 1, hi, size, lessAt, swapAt);
            hi = s - 1;
        }
    }
}

template <typename LessAt, typename SwapAt> void Sort(qsizetype size, LessAt lessAt, SwapAt swapAt)
{
    QuickSort(0, size - 1, size, lessAt, swapAt);
}

} // namespace SortRange
