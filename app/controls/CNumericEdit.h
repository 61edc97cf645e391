#pragma once
// Edit cells for numbers. Each keystroke is checked against the cell's rule
// and refused when the text would break it.

#include "app/controls/CGridControl.h"

class CNumericEdit : public CGridEditControl
{
    Q_OBJECT
public:
    // What the characters may be, beside at most one "." anywhere and at
    // most one "-" in front: 1 and 3 digits, "-" and "."; 2 digits and "-";
    // 4 anything but "-" and "."; 5 digits and "."; other modes no more.
    enum : int
    {
        kModeSigned = 1,
        kModeInteger = 2,
        kModeSignedToo = 3,
        kModeNoSignOrPoint = 4,
        kModeUnsigned = 5,
    };

    CNumericEdit(CGridWnd* grid, unsigned int controlId);

    bool ValidateString(const QString& text) const override;
    // Typing posts the change id; leaving the cell after typing posts the
    // kill-focus id once.
    bool OnCommand(int code, QObject* source) override;

    int m_nMode = kModeSigned;
    bool m_bPending = false;
    unsigned int m_nChangeId = 0;
    unsigned int m_nKillFocusId = 0;
    QObject* m_pNotifyWnd = nullptr;
};

// A number between a minimum and a maximum, without a sign.
class CMaxMinNumericEdit : public CNumericEdit
{
    Q_OBJECT
public:
    CMaxMinNumericEdit(CGridWnd* grid, unsigned int controlId);

    void SetMax(double max) { m_dMax = max; }
    void SetMin(double min) { m_dMin = min; }
    double GetMin() const { return m_dMin; }
    bool ValidateString(const QString& text) const override;

private:
    double m_dMax;
    double m_dMin;
};

// A number with an optional leading "-".
class CPosNegNumericEdit : public CNumericEdit
{
    Q_OBJECT
public:
    CPosNegNumericEdit(CGridWnd* grid, unsigned int controlId);
    bool ValidateString(const QString& text) const override;
};

// A number cell with a bitmap button at its left edge; the button does nothing.
class CBitmapNumericEdit : public CNumericEdit
{
    Q_OBJECT
public:
    CBitmapNumericEdit(CGridWnd* grid, unsigned int controlId, unsigned int bitmapId);
    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap m_bitmap;
};

// A read-only cell with a bitmap button at its left edge; the button does nothing.
class CBitmapStatic : public CGridStaticControl
{
    Q_OBJECT
public:
    CBitmapStatic(CGridWnd* grid, unsigned int ignored, unsigned int bitmapId);
    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap m_bitmap;
};

// The number at the start of a text, as the C library reads it; 0 when none.
double LeadingNumber(const QString& text);
