#pragma once
// The delete and restore lists: a list control that remembers the column it
// is sorted by and each column's direction, draws archived revisions in red
// and lets a click on a row's check box change the check alone, as the
// list view does, so the other rows keep their selection and checks.

#include "app/controls/kestCListCtrl.h"

#include <array>

class kestDeleteRevCListCtrl : public kestCListCtrl
{
    Q_OBJECT
public:
    static constexpr int kSortColumns = 10;

    explicit kestDeleteRevCListCtrl(QWidget* parent = nullptr);
    ~kestDeleteRevCListCtrl() override;
    // Lets dialog templates name this class for their list controls.
    static void RegisterTemplateClass();

    int GetSortColumn() const { return m_nSortColumn; }
    // Makes the column the sort column and inverts its direction: the
    // first click on a column sorts it descending.
    void SetSortColumn(int column);
    bool IsSortDescending(int column) const;

    // Every cell of the row takes the colour.
    void SetRowTextColor(int item, const QColor& color);
    static QColor ArchivedRowColor() { return QColor(255, 0, 0); }

    void SetItemSelected(int item, bool selected);
    bool IsItemSelected(int item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool onCheckIndicator(const QPoint& pos, int* item) const;
    // A left click on a check box toggles it alone; false for other clicks.
    bool toggleCheckAt(QMouseEvent* event);

    int m_nSortColumn = 0;
    std::array<bool, kSortColumns> m_bSortDescending{};
    // A press on a check box toggled it; its release must not select.
    bool m_bCheckPressed = false;
};
