#pragma once
// Raw 4-byte integers and length-prefixed strings on a file, with none of the
// framework archive's own formats: the data port's commands are built from it.

#include "platform/ReplyBudget.h"

#include <QString>

class CFile;

class kestArchive
{
public:
    kestArchive() = default;
    virtual ~kestArchive() = default;

    bool SetFile(CFile* file);

    bool WriteInt(qint32 value);
    // Returns how many of the 4 bytes arrived (4 unless the peer closed).
    int ReadInt(qint32& value);
    bool WriteDword(qint32 value) { return WriteInt(value); }
    int ReadDword(qint32& value) { return ReadInt(value); }

    // int32 byte count, then the text in the ANSI code page.
    void WriteStringA(const QString& text);
    // int32 byte count, then UTF-16LE.
    void WriteStringW(const QString& text);
    // False for an empty text, and when the bytes stop early (the text is then unchanged).
    bool ReadStringA(QString& text);
    bool ReadStringW(QString& text);
    // Copies the text and its terminator into a caller's buffer of capacity
    // units; false when it would not fit, and nothing is written then.
    bool ReadStringW(char16_t* buffer, int capacity);

private:
    // Reads a count and then exactly that many bytes; false when either stops early.
    bool readCounted(QByteArray& bytes, bool& empty);

    CFile* m_pFile = nullptr;
    // What the texts read through this archive may hold together; one that
    // cannot fit is read as a text that stopped early.
    ReplyBudget m_budget;
};
