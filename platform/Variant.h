#pragma once
// The automation VARIANT as the document-manager component hands lists over:
// a type code (with the array and by-reference flags) and either one scalar,
// a typed list, or a reference to another value. The codes are the OLE
// Automation ones, so a type read from a document or a component means the
// same here.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <variant>

using VARTYPE = quint16;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_LPSTR = 30;
inline constexpr VARTYPE VT_LPWSTR = 31;
inline constexpr VARTYPE VT_FILETIME = 64;
inline constexpr VARTYPE VT_BLOB = 65;
inline constexpr VARTYPE VT_CF = 71;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

// VARIANT_BOOL: true is all bits set.
inline constexpr qint16 VARIANT_TRUE = -1;
inline constexpr qint16 VARIANT_FALSE = 0;

struct SAFEARRAY;

// A value of one of the forms above. Scalars travel in `value` (qint32 for
// VT_I4, double for VT_R8, QString for VT_BSTR, where a null QString stands for
// a null BSTR, qint16 for VT_BOOL). VT_ARRAY types hold `parray`; a VT_BYREF
// array shares the referenced array, and VT_BYREF | VT_VARIANT points at the
// referenced value through `pvarVal`.
struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    QVariant value;
    std::shared_ptr<SAFEARRAY> parray;
    std::shared_ptr<VARIANT> pvarVal;

    static VARIANT FromString(const QString& text)
    {
        VARIANT v;
        v.vt = VT_BSTR;
        v.value = text;
        return v;
    }
};

// A one-dimensional array with lower bound 0; the element type is the list
// it holds.
struct SAFEARRAY
{
    std::variant<QList<qint32>, QList<double>, QList<QString>, QList<qint16>, QList<VARIANT>> elements;

    qsizetype Count() const
    {
        return std::visit([](const auto& list) { return list.size(); }, elements);
    }
    // The upper bound of dimension 1: -1 for an empty array.
    qsizetype UpperBound() const { return Count() - 1; }
};
