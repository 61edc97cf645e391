/*
 * Checks the list-to-VARIANT converters by writing a list and reading it back, directly and
 * through a by-reference VARIANT. Integer and double reads replace the output list, while string
 * reads append to it. Reads must refuse, and leave the output as it was, on empty arrays, scalars,
 * mismatched element types, and references that are missing or not by reference.
 */
#include "readers/kestVariantConversion.h"

#include <gtest/gtest.h>

namespace {

// The same array seen through a by-reference VARIANT.
VARIANT ByReference(const VARIANT& target)
{
    VARIANT ref;
    // The reference keeps the target's element type under the VT_BYREF flag, so a reader has to
    // strip that flag before it checks the type.
    ref.vt = VT_BYREF | target.vt;
    // Both VARIANTs share one array, so reading through the reference sees the elements the
    // converter wrote.
    ref.parray = target.parray;
    return ref;
}

TEST(kestVariantConversionTest, ListsRoundTripAloneAndByReference)
{
    VARIANT ints;
    ASSERT_TRUE(Int64ArrayToVariant({qint64(0x100000005), -1}, ints));
    EXPECT_EQ(ints.vt, VT_ARRAY | VT_I4);
    QList<qint32> readInts = {99, 98, 97};
    ASSERT_TRUE(ReadIntArrayFromVariant(ByReference(ints), readInts));
    EXPECT_EQ(readInts, QList<qint32>({5, -1})) << "low 32 bits; the list becomes the array";

    VARIANT doubles;
    ASSERT_TRUE(DoubleArrayToVariant({1.5, -2.25}, doubles));
    QList<double> readDoubles;
    ASSERT_TRUE(ReadDoubleArrayFromVariant(doubles, readDoubles));
    EXPECT_EQ(readDoubles, QList<double>({1.5, -2.25}));

    VARIANT strings;
    ASSERT_TRUE(StringArrayToVariant({"c", QString(), "e"}, strings));
    QStringList list = {"a", "b"};
    // The two read strings follow "a" and "b" rather than replacing them, and the null QString
    // comes back as an empty entry.
    ASSERT_TRUE(ReadStringArrayFromVariant(ByReference(strings), list));
    EXPECT_EQ(list, QStringList({"a", "b", "c", "", "e"}));
}

TEST(kestVariantConversionTest, BooleansReadAsSignedNumbers)
{
    VARIANT bools;
    bools.vt = VT_ARRAY | VT_BOOL;
    bools.parray = std::make_shared<SAFEARRAY>();
    // The booleans are stored as 16-bit values and are expected to read as signed text, so true
    // gives "-1".
    bools.parray->elements = QList<qint16>({VARIANT_TRUE, VARIANT_FALSE});
    QStringList list;
    ASSERT_TRUE(ReadBoolArrayFromVariant(bools, list));
    EXPECT_EQ(list, QStringList({"-1", "0"}));
}

TEST(kestVariantConversionTest, WrongTypesAndEmptyArraysAreRefusedUntouched)
{
    VARIANT empty;
    ASSERT_TRUE(StringArrayToVariant({}, empty));
    VARIANT single = VARIANT::FromString("one");
    VARIANT ints;
    IntArrayToVariant({1}, ints);
    // The copy shares the integer elements but claims string elements, so a reader that checks
    // only vt would be fooled.
    VARIANT mislabelled = ints;
    mislabelled.vt = VT_ARRAY | VT_BSTR;

    QStringList list = {"kept"};
    EXPECT_FALSE(ReadStringArrayFromVariant(empty, list)) << "empty array";
    EXPECT_FALSE(ReadStringArrayFromVariant(single, list)) << "single string";
    EXPECT_FALSE(ReadStringArrayFromVariant(ints, list)) << "integer array";
    EXPECT_FALSE(ReadStringArrayFromVariant(mislabelled, list)) << "type and elements disagree";
    EXPECT_FALSE(ReadBoolArrayFromVariant(ints, list));
    // None of the refused reads above may leave a partial result in the list.
    EXPECT_EQ(list, QStringList({"kept"}));
    QList<double> doubles = {1.0};
    EXPECT_FALSE(ReadDoubleArrayFromVariant(ints, doubles));
    EXPECT_EQ(doubles, QList<double>({1.0}));
}

TEST(kestVariantConversionTest, ReferenceToAnArrayOfVariants)
{
    auto target = std::make_shared<VARIANT>();
    ASSERT_TRUE(StringArrayToVariantArray({"x", "y"}, *target));
    EXPECT_EQ(target->vt, VT_ARRAY | VT_VARIANT);
    VARIANT ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = target;
    QStringList list = {"w"};
    ASSERT_TRUE(ReadStringArrayFromVariantRef(ref, list));
    EXPECT_EQ(list, QStringList({"w", "x", "y"}));

    EXPECT_FALSE(ReadStringArrayFromVariantRef(*target, list)) << "not by reference";
    ref.pvarVal = std::make_shared<VARIANT>();
    EXPECT_FALSE(ReadStringArrayFromVariantRef(ref, list)) << "reference to an empty VARIANT";
    ref.pvarVal.reset();
    EXPECT_FALSE(ReadStringArrayFromVariantRef(ref, list)) << "null reference";
    // After the refused reads, the list still holds the three entries from the one successful
    // read.
    EXPECT_EQ(list.size(), 3);
}

} // namespace
