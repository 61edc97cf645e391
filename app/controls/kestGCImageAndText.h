#pragma once
// A cell that shows a picture chosen by its text, followed by the text. The
// pictures come from an image list that belongs to the owner; which text
// shows which picture is set with SetTextImage.

#include "app/controls/CGridControl.h"

#include <QHash>

class CImageList;

class kestGCImageAndText : public CGridStaticControl
{
    Q_OBJECT
public:
    // User attributes of a cell's style that this control reads.
    static constexpr int kAttrRightToLeft = 52570;
    // How a text too long for its cell ends (see Ellipsis); a style without
    // it shows the text cut at the cell's edge.
    static constexpr int kAttrEllipsis = 52792;
    enum Ellipsis
    {
        NoEllipsis = 0,
        // The text is cut where "..." still fits after it.
        DotEllipsis = 1,
        // The cell shows a row of "#" instead, as a number too wide for its
        // column does.
        PoundEllipsis = 2,
    };

    kestGCImageAndText(CGridWnd* grid, const CImageList* imageList, unsigned int controlId = 0);

    void SetTextImage(const QString& text, int image) { m_map.insert(text, image); }
    // The picture of a text; -1 when the text has none.
    int GetTextImage(const QString& text) const { return m_map.value(text, -1); }

    QRect GetCellRect(const QRect& cell, const QModelIndex& index) const override;
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int m_nIconWidth = 16;
    int m_nIconHeight = 16;

private:
    const CImageList* m_pImageList;
    QHash<QString, int> m_map;
};
