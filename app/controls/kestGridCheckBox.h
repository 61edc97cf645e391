#pragma once
// The check-box cell in the system's look: drawn through the desktop style
// while the application is themed, else from a strip of box pictures.
// Hovering over it changes nothing.

#include "app/controls/CGridControl.h"

#include <functional>

class kestGridCheckBox : public CGridCheckBoxControl
{
    Q_OBJECT
public:
    kestGridCheckBox(CGridWnd* grid, bool draw3d, unsigned int bitmapId, unsigned int printBitmapId,
                     unsigned int controlId = 0);

    // Whether the application is drawn with the desktop's visual style.
    using ThemeQuery = std::function<bool()>;
    static void SetThemeQuery(ThemeQuery query);
    static bool IsAppThemed();

    // The picture of the strip for the state bits.
    static int StripImageIndex(unsigned int state);
    // The strip: square pictures side by side, as wide each as it is high.
    QPixmap Strip(bool printing) const;

    bool MouseMoveOver(ROWCOL row, ROWCOL col) const override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawCheckBox(QPainter* painter, const QRect& rect, unsigned int state,
                      const QStyleOptionViewItem& option) const override;

private:
    mutable QPixmap m_strip;
    mutable QPixmap m_printStrip;
};
