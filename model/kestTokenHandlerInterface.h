#pragma once
// What the tab-separated text tokenizer tells its listener. Texts are not
// terminated and stay valid only during the call; lengths count UTF-16 units.

#include <QtGlobal>

class kestTokenHandlerInterface
{
public:
    virtual ~kestTokenHandlerInterface() = default;
    virtual int OnHeaderLine(const char16_t* text, qsizetype length) = 0;
    virtual int OnCell(const char16_t* text, qsizetype length) = 0;
    virtual int OnEndOfRow() = 0;
    virtual int OnBegin(qint64 fileSizeBytes) = 0;
    virtual int OnEnd() = 0;
    // Non-zero while the listener does not yet know the table's size.
    virtual int NeedsSizes() = 0;
    virtual int OnSizes(int rows, int columns) = 0;
    // Seconds since 1970-01-01 UTC.
    virtual int OnFileTime(qint64 lastWriteTime) = 0;
};
