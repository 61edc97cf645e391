#pragma once
// Drop-down cells that tell their dialog what happens in them: a pick from
// the list, typing, gaining the focus and leaving after typing each post
// their own command id (0 posts nothing).

#include "app/controls/CGridControl.h"

class CCustDropList : public CGridComboControl
{
    Q_OBJECT
public:
    CCustDropList(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle);

    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    QRect DropDownRect(const QRect& rect, int itemCount) const override;
    bool OnCommand(int code, QObject* source) override;

    unsigned int m_nSelectId = 0;
    unsigned int m_nChangeId = 0;
    unsigned int m_nFocusId = 0;
    unsigned int m_nEditDoneId = 0;
    bool m_bEditPending = false;
    QObject* m_pNotifyWnd = nullptr;
};

// A drop-down cell that takes numbers only: digits and ".".
class CNumericCombo : public CCustDropList
{
    Q_OBJECT
public:
    CNumericCombo(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle);
    bool ValidateString(const QString& text) const override;
};

// A pick list whose entries show a bitmap before their text.
class COwnerDrawnDropList : public CGridComboControl
{
    Q_OBJECT
public:
    static constexpr int kItemHeight = 19;
    static constexpr int kMaxDroppedRows = 8;

    struct Item
    {
        QString text;
        // A bitmap of the resource sets; 0 = none.
        unsigned int bitmapId = 0;
    };

    COwnerDrawnDropList(CGridWnd* grid, unsigned int controlId, unsigned int ignored = 0);

    // The entries every list of this control offers.
    void AddItem(const QString& text, unsigned int bitmapId);
    const QList<Item>& Items() const { return m_items; }

    QRect DropDownRect(const QRect& rect, int itemCount) const override;
    bool OnCommand(int code, QObject* source) override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    unsigned int m_nSelectId = 0;
    QObject* m_pNotifyWnd = nullptr;

protected:
    void fillList(CGridComboBox* combo, const QModelIndex& index) const override;

private:
    QList<Item> m_items;
};

// A drop-down cell with a bitmap button at its left edge.
class CBitmapCustDropList : public CGridComboControl
{
    Q_OBJECT
public:
    CBitmapCustDropList(CGridWnd* grid, unsigned int controlId, unsigned int bitmapId, unsigned int windowStyle);

    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    QRect DropDownRect(const QRect& rect, int itemCount) const override;
    bool OnCommand(int code, QObject* source) override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    unsigned int m_nSelectId = 0;
    QObject* m_pNotifyWnd = nullptr;

private:
    QPixmap m_bitmap;
};
