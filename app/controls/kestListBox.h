#pragma once
// A list box whose horizontal scroll extent follows its widest item.
//
// Each added or inserted string is measured (with the tab stops when the box
// expands tabs) and 6 pixels are added; the extent is the widest of these,
// so a horizontal scroll bar shows exactly when an item is wider than the
// box. Deleting the widest item shrinks the extent to the next widest.
// While suspended the box keeps no widths and leaves its extent alone.

#include <QList>
#include <QListWidget>
#include <QString>

// The list box's error answers.
enum : int
{
    LB_ERR = -1,
    LB_ERRSPACE = -2,
};

class kestListBox : public QListWidget
{
    Q_OBJECT
public:
    // Added to each measured text width.
    static constexpr int kItemPadding = 6;

    explicit kestListBox(QWidget* parent = nullptr);
    ~kestListBox() override;

    // --- the list box calls the owner makes
    // The new item's index, or LB_ERR.
    int AddString(const QString& text);
    // index -1 appends; the new item's index, or LB_ERR when out of range.
    int InsertString(int index, const QString& text);
    // The count of items left, or LB_ERR when out of range.
    int DeleteString(int index);
    QString GetText(int index) const;
    int GetCount() const { return count(); }
    void ResetContent();
    // Positions in dialog units; false when they cannot be taken.
    bool SetTabStops(const QList<int>& positions);
    // The box expands tabs to its tab stops when measuring (LBS_USETABSTOPS).
    void SetUseTabStops(bool use) { m_bUseTabStops = use; }
    bool GetUseTabStops() const { return m_bUseTabStops; }

    int GetHorizontalExtent() const { return m_nHorizontalExtent; }
    void SetHorizontalExtent(int extent);

    // Set by the owner while it fills the box in bulk.
    bool m_bSuspended = false;

    // What is measured, for the owner and its tests.
    const QList<int>& ItemWidths() const { return m_itemWidths; }
    int GetWidest() const { return m_nWidest; }
    // Tab stops in pixels; empty until the first are set.
    const QList<int>& TabStops() const { return m_tabStops; }
    // The average character width the dialog units are converted with.
    int AverageCharWidth() const;
    // The width of a text as the box measures it, before the padding.
    int TextExtent(const QString& text) const;

protected:
    void updateGeometries() override;

private:
    void measureItem(int index);
    void remeasureAll();

    QList<int> m_itemWidths;
    int m_nWidest = 0;
    bool m_bTabStopsSet = false;
    bool m_bMeasuring = false;
    QList<int> m_tabStops;
    bool m_bUseTabStops = false;
    int m_nHorizontalExtent = 0;
};
