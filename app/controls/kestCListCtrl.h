#pragma once
// The report-view list of the pages and dialogs.
//
// Columns carry their header text and width; a column of width 0 is hidden.
// A hidden column with a title is one the user hid: the header's context
// menu lists it to be shown again and the saved layout names it. A column
// without a title is never offered: the user can neither drag it open nor
// size it by double-click, and resetting the layout keeps it at width 0.
// The header menu is the first popup of the application's menu 111 and
// shares its commands with the grid; nothing is saved unless the user asks.
// Rows may carry a check box and an integer item data; with the colour flag
// set, rows of item data 1 and 3 are drawn in their own text colours.

#include "app/controls/kestHeaderMenu.h"
#include "platform/ui/CCmdTarget.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QTreeView>

#include <functional>

class CMenu;
class QStandardItem;
class QStandardItemModel;

// The column widths the list sizes by itself.
enum : int
{
    LVSCW_AUTOSIZE = -1,
    LVSCW_AUTOSIZE_USEHEADER = -2,
};

class kestCListCtrl : public QTreeView, public CCmdTarget
{
    Q_OBJECT
public:
    // The header menu's commands.
    static constexpr unsigned int kHideColumnCommand = kestHeaderMenu::kHideColumn;
    static constexpr unsigned int kShowAllColumnsCommand = kestHeaderMenu::kShowAllColumns;
    static constexpr unsigned int kSaveLayoutCommand = kestHeaderMenu::kSaveLayout;
    static constexpr unsigned int kDefaultLayoutCommand = kestHeaderMenu::kDefaultLayout;
    static constexpr unsigned int kRestoreLayoutCommand = kestHeaderMenu::kRestoreLayout;
    static constexpr unsigned int kFirstShowColumnCommand = kestHeaderMenu::kFirstShowColumn;
    static constexpr unsigned int kLastShowColumnCommand = kestHeaderMenu::kLastShowColumn;
    // A divider dragged to this width or less hides its column.
    static constexpr int kHideWidth = 4;
    // Text colours of rows marked 1 and 3 when the rows are coloured.
    static QColor MarkedRowColor();
    static QColor DimmedRowColor();

    explicit kestCListCtrl(QWidget* parent = nullptr);
    ~kestCListCtrl() override;
    // Lets dialog templates name this class for their list controls.
    static void RegisterTemplateClass();

    // --- the layout the owner keeps
    void SetSettingsId(int id) { m_nSettingsId = id; }
    int GetSettingsId() const { return m_nSettingsId; }
    // The registry key of the saved layout; empty for ids that have none.
    static QString LayoutKey(int settingsId);

    // Sizes the columns first..last to the larger of content and header,
    // within min..max; a last column out of range means the last one.
    void AutoSizeColumns(int minWidth = 0, int maxWidth = 9999, int first = 0, int last = -1);
    // Restores the saved layout once the list is filled.
    void LoadColumnLayout() { RestoreColumnLayout(); }
    int GetColumnCount() const;
    bool IsColumnHidden(int column) const;
    void HideColumn(int column);
    void ShowColumn(int column);
    void ShowAllColumns() { OnShowAllColumns(); }
    void HideUntitledColumns();
    void DeleteAllColumns();

    // --- check boxes
    // "*" sets every row; any other text sets the first row of that text
    // (exclusive: every row gets the opposite state first). False when no
    // row has the text.
    bool SetCheckByText(const QString& text, bool check, bool exclusive);
    int GetCheckedCount() const;
    // The checked rows in row order, found without a look at the others: a
    // page that sends the checked names of a long list costs what it sends.
    QList<int> GetCheckedItems() const;

    // --- colouring rows by their item data
    void SetColorRows(bool color);
    bool GetColorRows() const { return m_bColorRows; }

    // --- the list-view calls the owners make
    int InsertColumn(int column, const QString& heading, int width = -1);
    bool DeleteColumn(int column);
    QString GetColumnText(int column) const;
    int GetColumnWidth(int column) const;
    // A width, or LVSCW_AUTOSIZE (contents) or LVSCW_AUTOSIZE_USEHEADER
    // (contents and title; the last column also fills the free width).
    bool SetColumnWidth(int column, int width);
    // Widens cut columns to their contents while the window has room for
    // all of them, the last shown column filling what is left; hidden
    // columns stay hidden and no other column ever shrinks.
    void FitColumnsToContents();

    // Display position p holds column order[p].
    QList<int> GetColumnOrderArray() const;
    bool SetColumnOrderArray(const QList<int>& order);
    // Moves one column to a display position.
    void SetColumnOrder(int column, int position);

    int GetItemCount() const { return model()->rowCount(); }
    // The new row's index, -1 when the index is out of range.
    int InsertItem(int item, const QString& text);
    // A row whose columns take the texts in order (the rest empty), its
    // item data and its icon, made whole before it goes in: one insertion
    // and no change notice per cell, for lists that fill thousands of rows.
    int InsertItem(int item, const QStringList& texts, qintptr data = 0, const QIcon& icon = QIcon());
    bool SetItemText(int item, int column, const QString& text);
    QString GetItemText(int item, int column) const;
    bool SetItemData(int item, qintptr data);
    qintptr GetItemData(int item) const;
    bool DeleteItem(int item);
    void DeleteAllItems();
    void SetCheckBoxes(bool on);
    bool GetCheck(int item) const;
    bool SetCheck(int item, bool check);
    // The first row whose text equals the text, ignoring case; -1 when none.
    int FindItemByText(const QString& text) const;
    // Rows by the text of their first column without regard to case, the
    // first row of a text winning as in FindItemByText: built once where a
    // page looks up many names, so a lookup costs no scan of the list.
    QHash<QString, int> ItemTextIndex() const;
    static int FindInIndex(const QHash<QString, int>& index, const QString& text);
    void SetItemImage(int item, const QIcon& icon);

    // --- rows the owner edits by mouse and keyboard
    // The row and column under a point of the viewport; -1 for either when none.
    struct HitTestInfo
    {
        int iItem = -1;
        int iSubItem = -1;
    };
    HitTestInfo SubItemHitTest(const QPoint& viewportPos) const;
    // The row the clicks and arrow keys last reached; -1 when none.
    int GetSelectionMark() const;
    // Shows a menu of the owner through the tracker (else the toolkit) and
    // answers the chosen command id, 0 for none.
    unsigned int TrackMenu(CMenu& menu, const QPoint& globalPos);

    // --- the header menu
    // Builds and shows the header menu at a global position; the chosen
    // command is run after the menu is taken down.
    void ShowHeaderMenu(const QPoint& globalPos);
    // Shows the menu and answers the chosen command id (0 for none); tests
    // replace it to look at the menu and choose.
    using MenuTracker = kestHeaderMenu::Tracker;
    void SetMenuTracker(MenuTracker tracker) { m_menuTracker = std::move(tracker); }
    QPoint GetMenuPoint() const { return m_menuPoint; }

    // --- header commands
    void OnHideColumn();
    void OnShowColumn(unsigned int command);
    void OnShowAllColumns();
    void SaveColumnLayout();
    void RestoreColumnLayout();
    void OnDefaultColumnLayout();

    // --- header notifications
    // Refuses a drag or double-click sizing of an untitled hidden column.
    bool OnBeginTrack(int column) const;
    // A divider released at kHideWidth or less hides its column.
    void OnEndTrack(int column);

signals:
    // A left click on a row's cell (NM_CLICK with its sub-item).
    void ItemClicked(int item, int subItem);
    // A right click inside the list (NM_RCLICK); item -1 below the rows.
    void ItemRightClicked(int item, const QPoint& globalPos);
    // A key pressed in the list (LVN_KEYDOWN) and whether Ctrl was held.
    void KeyDown(int key, bool ctrl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void headerSectionResized(int column, int oldSize, int newSize);
    // An untitled column at width 0 cannot be sized by the user.
    void updateResizeMode(int column);
    // The header item under a global point, -1 when none.
    int headerItemAt(const QPoint& globalPos) const;
    int contentWidth(int column) const;
    int headerWidth(int column) const;
    QStandardItemModel* listModel() const;
    QModelIndex cell(int item, int column) const;
    void showAllHidden();
    // One fit after the changes of an event-loop turn, however many rows came.
    void scheduleFit();
    // Notes the check state of the rows first..last.
    void noteChecks(int first, int last);
    // Forgets the rows first..last, which are about to go.
    void forgetChecks(int first, int last);
    // Notes every row again, after the columns moved under the rows.
    void renoteChecks();

    int m_nSettingsId = 0;
    bool m_bColorRows = false;
    QPoint m_menuPoint;
    MenuTracker m_menuTracker;
    bool m_bCheckBoxes = false;
    // The column whose divider the user is dragging, -1 when none.
    int m_nTrackedColumn = -1;
    bool m_bDividerPressed = false;
    bool m_bFitPending = false;
    // The first cells of the checked rows, kept as the model changes.
    QSet<const QStandardItem*> m_checked;
};
