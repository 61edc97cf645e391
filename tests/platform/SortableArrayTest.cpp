/*
 * Checks the sorts of CSortableObArray and CSortStringArray. Filled builds an array of Key
 * objects, each tagged with its insertion index as its id. The vector of unique_ptr owns them, and
 * the array holds raw pointers into it. lessByValue logs every comparison's ids into g_calls, so a
 * test can check which comparisons the sort made and in what order. A test that inspects g_calls
 * must clear it before sorting.
 */
#include "platform/CException.h"
#include "platform/CObject.h"
#include "platform/CSortStringArray.h"
#include "platform/CSortableObArray.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// m_value is the sort key, and m_id is the insertion index, so ids() shows where each original
// object ended up.
struct Key : CObject
{
    Key(int value, int id) : m_value(value), m_id(id) {}
    int m_value;
    int m_id;
};

// Every comparison the sort asks for, as (first id, second id).
std::vector<std::pair<int, int>> g_calls;

// Returns a less-than flag, 1 when first is smaller and 0 otherwise, rather than a three-way
// result.
int lessByValue(CObject* first, CObject* second)
{
    auto* a = static_cast<Key*>(first);
    auto* b = static_cast<Key*>(second);
    g_calls.emplace_back(a->m_id, b->m_id);
    return a->m_value < b->m_value;
}

// keys is declared before array, so array is destroyed first and never outlives the objects it
// points to.
struct Filled
{
    std::vector<std::unique_ptr<Key>> keys;
    CSortableObArray array;

    explicit Filled(const std::vector<int>& values)
    {
        for (int value : values) {
            // The id is keys.size() before the push, so ids run 0, 1, 2 in insertion order.
            keys.push_back(std::make_unique<Key>(value, int(keys.size())));
            array.Add(keys.back().get());
        }
    }
    std::vector<int> values() const
    {
        std::vector<int> out;
        for (qsizetype i = 0; i < array.GetSize(); ++i)
            out.push_back(static_cast<Key*>(array.GetAt(i))->m_value);
        return out;
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (qsizetype i = 0; i < array.GetSize(); ++i)
            out.push_back(static_cast<Key*>(array.GetAt(i))->m_id);
        return out;
    }
};

// descending(3) gives {3, 2, 1}, so every pass of a selection sort finds a new minimum.
std::vector<int> descending(int count)
{
    std::vector<int> values;
    for (int i = count; i > 0; --i)
        values.push_back(i);
    return values;
}

} // namespace

TEST(CSortableObArray, SortsEveryRangeSizeInOrder)
{
    // The fixed seed gives the same input on every run, and taking values modulo 50 over 500
    // entries forces many duplicates.
    std::mt19937 random(7);
    std::vector<int> shuffled(500);
    for (int& v : shuffled)
        v = int(random() % 50);
    const std::vector<std::vector<int>> inputs = {
        {}, {4}, descending(10), descending(11), {3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}, shuffled};
    for (const auto& input : inputs) {
        Filled f(input);
        f.array.Sort(lessByValue);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(f.values(), expected) << "size " << input.size();
    }
}

TEST(CSortableObArray, SmallRangesUseSelectionSortLargerOnesPartitionFirst)
{
    using Call = std::pair<int, int>;
    struct Case
    {
        int size;
        size_t calls; // 0: not fixed
        std::vector<Call> first;
    };
    const Case cases[] = {
        // Empty: nothing is compared.
        {0, 0, {}},
        // Ten: selection sort alone, each later element against the running
        // minimum, n(n-1)/2 comparisons in all.
        {10, 45, {{1, 0}, {2, 1}}},
        // Eleven: the median of first, middle and last comes first (last
        // against first, middle against the smaller, larger against that).
        {11, 0, {{10, 0}, {5, 10}, {0, 5}}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        Filled f(descending(c.size));
        f.array.Sort(lessByValue);
        // Size 0 is checked explicitly, because its expected count of 0 would otherwise read as
        // "not fixed".
        if (c.calls != 0 || c.size == 0) {
            EXPECT_EQ(g_calls.size(), c.calls) << c.size;
        }
        ASSERT_GE(g_calls.size(), c.first.size()) << c.size;
        EXPECT_EQ(std::vector<Call>(g_calls.begin(), g_calls.begin() + c.first.size()), c.first) << c.size;
        std::vector<int> sorted = descending(c.size);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(f.values(), sorted) << c.size;
    }
}

TEST(CSortableObArray, EqualElementsAreNotKeptInOrder)
{
    // All equal: each partition splits off one element and the loop still
    // ends, with every value in place (which object holds it may change).
    Filled same(std::vector<int>(40, 5));
    same.array.Sort(lessByValue);
    EXPECT_EQ(same.values(), std::vector<int>(40, 5));

    // Selection sort swaps the earliest minimum forward, reordering equals.
    Filled pairs({2, 1, 2, 1});
    pairs.array.Sort(lessByValue);
    // Sorting {2,1,2,1} (ids 0 to 3): pass one swaps id 1 to the front, giving ids 1,0,2,3. Pass
    // two swaps id 3 into place, giving 1,3,2,0. Pass three keeps id 2 as the earliest 2.
    EXPECT_EQ(pairs.ids(), (std::vector<int>{1, 3, 2, 0}));
}

TEST(CSortableObArray, IndicesAreChecked)
{
    Filled f({1, 2, 3});
    // Index 3 is outside three elements, and swapping 1 with itself changes nothing, so only the
    // (0,2) swap acts.
    f.array.SwapElements(0, 3); // outside: ignored
    f.array.SwapElements(1, 1);
    f.array.SwapElements(0, 2);
    EXPECT_EQ(f.values(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(f.array.SetAtIndex(1, f.keys[0].get()), 1);

    // -1 and 3 sit just outside 0..2. GetAt throws the exception by pointer, and the handler frees
    // it with Delete.
    for (qsizetype bad : {qsizetype(-1), qsizetype(3)}) {
        try {
            f.array.GetAt(bad);
            ADD_FAILURE() << "index " << bad << " was accepted";
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
}

TEST(CSortStringArray, CollatingComparisonIgnoresCase)
{
    // The collation order follows the default locale, so it is fixed here and set back to C at the
    // end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CSortStringArray names{"beta", "Alpha", "gamma", "ALPHA", "Beta2"};
    names.Sort(CSortStringArray::CompareCollateNoCase);
    ASSERT_EQ(names.size(), 5);
    // The two spellings of alpha compare equal, so their relative order is not checked, and only
    // their lowercase forms are compared.
    EXPECT_EQ(names.mid(2), (QStringList{"beta", "Beta2", "gamma"}));
    EXPECT_EQ(names[0].toLower(), "alpha");
    EXPECT_EQ(names[1].toLower(), "alpha");
    QString a("alpha"), b("ALPHA");
    EXPECT_EQ(CSortStringArray::CompareCollateNoCase(&a, &b), 0);
    QLocale::setDefault(QLocale::c());
}
