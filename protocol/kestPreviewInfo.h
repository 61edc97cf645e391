#pragma once
// The preview holder: what a preview operation hands back to the window that
// shows it. The kind says which member holds the picture: 0 nothing, 1 the
// bitmap, 2 the metafile. Both members are values, so the holder frees what it
// holds and nothing can be freed twice.

#include "protocol/kestPreviewBitmap.h"

#include <QByteArray>

class kestPreviewInfo
{
public:
    static constexpr int kindNone = 0;
    static constexpr int kindBitmap = 1;
    static constexpr int kindMetafile = 2;

    kestPreviewInfo() = default;
    virtual ~kestPreviewInfo() = default;
    kestPreviewInfo(const kestPreviewInfo&) = delete;
    kestPreviewInfo& operator=(const kestPreviewInfo&) = delete;

    // Back to the state of construction: kind 0, no bitmap, no metafile.
    void Reset()
    {
        m_nKind = kindNone;
        m_bitmap.Clear();
        m_metafile.clear();
    }

    int m_nKind = kindNone;
    kestPreviewBitmap m_bitmap;
    // Metafile bits as the drawer's SetWinMetaFileBits accepted them.
    QByteArray m_metafile;
};
