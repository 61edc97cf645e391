#pragma once
// Lists to and from the VARIANT arrays in which the document-manager
// component takes and returns them. Writers build a new array and answer
// true; readers accept the array type alone or by reference, answer false for
// another type or an empty array, and hand back lists, never filling a
// caller's buffer of unknown size.

#include "platform/Variant.h"

#include <QList>
#include <QStringList>

// Each element the low 32 bits of its source; VT_ARRAY | VT_I4.
bool Int64ArrayToVariant(const QList<qint64>& values, VARIANT& variant);
bool IntArrayToVariant(const QList<qint32>& values, VARIANT& variant);
bool DoubleArrayToVariant(const QList<double>& values, VARIANT& variant);
// VT_ARRAY | VT_BSTR.
bool StringArrayToVariant(const QStringList& strings, VARIANT& variant);
// VT_ARRAY | VT_VARIANT of VT_BSTR values.
bool StringArrayToVariantArray(const QStringList& strings, VARIANT& variant);

// The list becomes the array's elements.
bool ReadIntArrayFromVariant(const VARIANT& variant, QList<qint32>& values);
bool ReadDoubleArrayFromVariant(const VARIANT& variant, QList<double>& values);
// These append to what the list holds.
bool ReadStringArrayFromVariant(const VARIANT& variant, QStringList& strings);
// Each element's 16-bit value, sign-extended, in decimal: TRUE is "-1".
bool ReadBoolArrayFromVariant(const VARIANT& variant, QStringList& strings);
// A by-reference VARIANT whose target holds an array of VARIANTs; each
// element's string (empty for an element that is no string).
bool ReadStringArrayFromVariantRef(const VARIANT& variant, QStringList& strings);
