/*
 * Writers replace the VARIANT with a new shared array through Store, and readers go through
 * Elements, which checks the type tag and size before handing back the typed list. The element
 * type given to Store decides which list alternative the array holds, so a reader's get_if finds
 * it only when writer and reader agree on both tag and element type.
 */
#include "readers/kestVariantConversion.h"

#include <algorithm>

namespace {

// Assigning VARIANT{} first drops whatever the VARIANT held, so no old value stays beside the new
// array; vt then combines VT_ARRAY with the element type, e.g. VT_ARRAY | VT_I4 for 32-bit
// integers.
template <typename Element> void Store(VARTYPE elementType, QList<Element> elements, VARIANT& variant)
{
    auto array = std::make_shared<SAFEARRAY>();
    array->elements = std::move(elements);
    variant = VARIANT{};
    variant.vt = VT_ARRAY | elementType;
    variant.parray = std::move(array);
}

// The elements of a non-empty array of the given element type, the VARIANT
// holding it itself or by reference; null for anything else.
template <typename Element> const QList<Element>* Elements(const VARIANT& variant, VARTYPE elementType)
{
    if (variant.vt != (VT_ARRAY | elementType) && variant.vt != (VT_BYREF | VT_ARRAY | elementType))
        return nullptr;
    // A negative upper bound counts as an empty array, which every reader refuses with false.
    if (!variant.parray || variant.parray->UpperBound() < 0)
        return nullptr;
    // Even with a matching tag this is null when the array stores a list of another element type.
    return std::get_if<QList<Element>>(&variant.parray->elements);
}

} // namespace

bool Int64ArrayToVariant(const QList<qint64>& values, VARIANT& variant)
{
    QList<qint32> low;
    low.reserve(values.size());
    for (qint64 value : values)
        low.append(qint32(quint32(quint64(value))));
    Store(VT_I4, std::move(low), variant);
    return true;
}

bool IntArrayToVariant(const QList<qint32>& values, VARIANT& variant)
{
    Store(VT_I4, values, variant);
    return true;
}

bool DoubleArrayToVariant(const QList<double>& values, VARIANT& variant)
{
    Store(VT_R8, values, variant);
    return true;
}

bool StringArrayToVariant(const QStringList& strings, VARIANT& variant)
{
    // The explicit QList<QString> makes Store's Element deduce as QString, the same list type
    // ReadStringArrayFromVariant asks Elements for.
    Store(VT_BSTR, QList<QString>(strings), variant);
    return true;
}

bool StringArrayToVariantArray(const QStringList& strings, VARIANT& variant)
{
    QList<VARIANT> elements;
    elements.reserve(strings.size());
    for (const QString& text : strings)
        elements.append(VARIANT::FromString(text));
    Store(VT_VARIANT, std::move(elements), variant);
    return true;
}

bool ReadIntArrayFromVariant(const VARIANT& variant, QList<qint32>& values)
{
    const auto* elements = Elements<qint32>(variant, VT_I4);
    if (!elements)
        return false;
    values = *elements;
    return true;
}

bool ReadDoubleArrayFromVariant(const VARIANT& variant, QList<double>& values)
{
    const auto* elements = Elements<double>(variant, VT_R8);
    if (!elements)
        return false;
    values = *elements;
    return true;
}

bool ReadStringArrayFromVariant(const VARIANT& variant, QStringList& strings)
{
    const auto* elements = Elements<QString>(variant, VT_BSTR);
    if (!elements)
        return false;
    // Without a null text an empty list takes the array's as it is, shared,
    // rather than text by text.
    if (strings.isEmpty() && std::none_of(elements->begin(), elements->end(),
                                          [](const QString& text) { return text.isNull(); })) {
        strings = *elements;
        return true;
    }
    // Any other case appends text by text, turning each null text into an empty one, so a list
    // read as {"a", null} appends "a" and "".
    strings.reserve(strings.size() + elements->size());
    for (const QString& text : *elements)
        strings.append(text.isNull() ? QStringLiteral("") : text);
    return true;
}

bool ReadBoolArrayFromVariant(const VARIANT& variant, QStringList& strings)
{
    const auto* elements = Elements<qint16>(variant, VT_BOOL);
    if (!elements)
        return false;
    // VT_BOOL elements are stored as qint16, so true appears as "-1" and false as "0".
    for (qint16 value : *elements)
        strings.append(QString::number(int(value)));
    return true;
}

bool ReadStringArrayFromVariantRef(const VARIANT& variant, QStringList& strings)
{
    // Only a by-reference VARIANT whose target exists and is not VT_EMPTY is looked into; the
    // array is then read from that target.
    if (!(variant.vt & VT_BYREF) || !variant.pvarVal || variant.pvarVal->vt == VT_EMPTY)
        return false;
    const auto* elements = Elements<VARIANT>(*variant.pvarVal, VT_VARIANT);
    if (!elements)
        return false;
    for (const VARIANT& element : *elements)
        strings.append(element.vt == VT_BSTR ? element.value.toString() : QString());
    return true;
}
