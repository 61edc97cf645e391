#pragma once
// Blocks the skinning of new windows for the life of a scope.

#include "lookbridge/LookbridgeExport.h"

class CLookbridge;

class LOOKBRIDGE_EXPORT qvSkinBlocker
{
public:
    // A null object makes the guard do nothing.
    explicit qvSkinBlocker(CLookbridge* skinning);
    ~qvSkinBlocker();
    qvSkinBlocker(const qvSkinBlocker& other) = default;
    qvSkinBlocker& operator=(const qvSkinBlocker& other);

private:
    CLookbridge* m_pLookbridge;
};
