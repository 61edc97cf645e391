#pragma once
// A cell that shows one 16 x 16 picture of an image list: its value is the
// picture's index (decimal text) and its item data the image list
// (a CImageList*), which belongs to its owner. The value is never drawn.

#include "app/controls/CGridControl.h"

class kestGCImage : public CGridStaticControl
{
    Q_OBJECT
public:
    explicit kestGCImage(CGridWnd* grid, unsigned int controlId = 0);
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool IsTextCut(const QStyleOptionViewItem&, const QModelIndex&) const override { return false; }
};
