#pragma once
// Cells with a push button: the button alone, or beside an edit field. A
// click on the button posts the click id; an edit cell also posts its modify
// id when its value changes and when editing is cancelled.

#include "app/controls/CGridControl.h"

// A push button over the whole cell.
class CPushButton : public CGridControl
{
    Q_OBJECT
public:
    explicit CPushButton(CGridWnd* grid, unsigned int controlId = 0);

    void SetButtonText(const QString& text) { m_strButtonText = text; }
    QString GetButtonText() const { return m_strButtonText; }

    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void OnClickedButton() override;

    unsigned int m_nClickId = 0;
    QObject* m_pNotifyWnd = nullptr;

private:
    QString m_strButtonText;
};

// An edit cell with a small push button at its left or right edge.
class CPushButtonEdit : public CGridEditControl
{
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 18;
    static constexpr int kButtonHeight = 15;
    static constexpr int kButtonMargin = 2;
    static constexpr int kButtonRoom = kButtonWidth + 3;

    CPushButtonEdit(CGridWnd* grid, unsigned int controlId);

    void SetButtonText(const QString& text) { m_strButtonText = text; }
    void SetRightSide(bool right) { m_bRightSide = right; }
    bool IsRightSide() const { return m_bRightSide; }
    // Whether the button is drawn at the right edge.
    virtual bool ButtonAtRight() const { return m_bRightSide; }
    // Where the button sits in a cell.
    QRect ButtonRect(const QRect& cell) const;

    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void OnClickedButton() override;
    void OnModifyCell() override;
    void OnCanceledEditing() override;

    unsigned int m_nClickId = 0;
    unsigned int m_nModifyId = 0;
    QObject* m_pNotifyWnd = nullptr;

protected:
    bool m_bRightSide = false;
    QString m_strButtonText;
};

// The same with a multi-line field; the button is always at the left.
class CMultiLinePushButtonEdit : public CPushButtonEdit
{
    Q_OBJECT
public:
    CMultiLinePushButtonEdit(CGridWnd* grid, unsigned int controlId);

    bool ButtonAtRight() const override { return false; }
    bool GetCurrentText(QString& text) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
