#pragma once
// The base of the resizable dialogs.
//
// A derived dialog anchors its controls by id: each anchor says how the
// control follows a change of the client size (move right, stretch, share
// the width in halves or quarters; move down, stretch down). The dialog
// never gets smaller than it was created and offers a size grip in its
// bottom-right corner, except the popup preview (template 114).

#include "platform/ui/CDialog.h"

#include <QList>
#include <QPointer>
#include <QRect>

class QSizeGrip;

// Anchor flags: horizontal rules, then vertical ones.
enum : unsigned int
{
    ANCHOR_MOVE_X = 0x01,
    ANCHOR_MOVE_Y = 0x02,
    ANCHOR_SIZE_X = 0x04,
    ANCHOR_SIZE_Y = 0x08,
    ANCHOR_HALF_LEFT = 0x10,
    ANCHOR_HALF_MOVE = 0x20,
    ANCHOR_HALF_RIGHT = 0x40,
    ANCHOR_QUARTER_LEFT = 0x100,
    ANCHOR_QUARTER_RIGHT = 0x200,
};

// The kinds of a size change.
enum : int
{
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
};

class CResizingDialog : public CDialog
{
    Q_OBJECT
public:
    // The popup preview has no size grip.
    static constexpr unsigned int kNoGripTemplateId = 114;

    explicit CResizingDialog(unsigned int templateId, QWidget* parent = nullptr);
    ~CResizingDialog() override;

    // Registers a control to follow the size; flags 0 register nothing. A
    // control may be registered more than once; each entry applies in turn.
    void SetControlAnchor(unsigned int controlId, unsigned int flags);
    const QList<quint32>& GetAnchors() const { return m_anchors; }

    bool OnInitDialog() override;
    void DestroyWindow() override;

    // A window repainted each time the size grip has been painted.
    void SetRepaintWindow(QWidget* window) { m_pRepaintWindow = window; }
    bool IsGripShown() const { return m_bGripShown; }
    // The grip's client rectangle, empty when it is not shown.
    QRect GetGripRect() const;
    QSize GetMinimumTrackSize() const { return {m_nMinWidth, m_nMinHeight}; }

    // The reference values of the split rules: the left edges for 0x20, 0x40
    // and 0x200, the width shared by 0x10 and 0x40 and the one shared by
    // 0x100 and 0x200. Those still 0 at the first size are taken from the
    // first control anchored with the rule, so it keeps its place then.
    void SetSplitBases(int left20, int left40, int left200, int halfWidth, int quarterWidth);

    // A size change of the client area, as the window reports it.
    void OnSize(int type, int width, int height);

    // A handle beside the right edge of the pane (a control stretched down
    // with the dialog) that the user drags to widen or narrow it. What
    // stands right of the pane keeps its layout and moves along, stretched
    // controls giving up width; the pane widens only into the width the
    // dialog has beyond its least layout, and the dialog keeps its size.
    // The handle's id is kPaneSplitterId.
    static constexpr int kPaneSplitterId = 0xE900;
    static constexpr int kMinPaneWidth = 120;
    void AddPaneSplitter(int paneId);
    // Widens the pane by delta pixels (narrows it when negative), as a drag
    // of the handle does; returns the change made.
    int MovePaneSplitter(int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The creation size becomes the smallest the user can make the dialog.
    void onCreated(const QSize& size);
    void takeSplitBases();
    QRect anchoredRect(const QRect& rect, unsigned int flags, int dx, int dy, int width) const;
    QSizeGrip* grip() const;

    QPointer<QWidget> m_pRepaintWindow;
    bool m_bGripShown = true;
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    int m_nPrevWidth = 0;
    int m_nPrevHeight = 0;
    int m_nLeft20 = 0;
    int m_nLeft40 = 0;
    int m_nLeft200 = 0;
    int m_nHalfWidth = 0;
    int m_nQuarterWidth = 0;
    QList<quint32> m_anchors;
    int m_nPaneId = 0;
};
