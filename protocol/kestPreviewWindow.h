#pragma once
// The window a preview is drawn for. Drawing needs two things of it: the size
// of its client area, which clips what is painted into a new bitmap, and a
// surface for metafiles, which are played straight into the window. The
// window that shows the preview paints its surface after the call.

#include "protocol/kestPreviewBitmap.h"

#include <QSize>

#include <utility>

class kestPreviewWindow
{
public:
    explicit kestPreviewWindow(QSize clientSize) : m_clientSize(clientSize) {}

    QSize ClientSize() const { return m_clientSize; }

    // What has been played into the window; null until something was.
    const kestPreviewBitmap& Surface() const { return m_surface; }
    void SetSurface(kestPreviewBitmap surface) { m_surface = std::move(surface); }

private:
    QSize m_clientSize;
    kestPreviewBitmap m_surface;
};
