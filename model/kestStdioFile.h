#pragma once
// A UTF-16LE text file mapped into memory and read in place line by line, or
// read through in cache-sized pieces as tab-separated tokens for a
// kestTokenHandlerInterface.
//
// A file without the byte-order mark FF FE is taken to be in the ANSI code
// page and converted first: the UTF-16 text is written to a temporary file
// that replaces the original, so the user's file is never half-written.

#include "protocol/kestError.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

class kestTokenHandlerInterface;

class kestStdioFile
{
public:
    kestStdioFile() = default;
    virtual ~kestStdioFile();

    kestStdioFile(const kestStdioFile&) = delete;
    kestStdioFile& operator=(const kestStdioFile&) = delete;

    // 0 on success, -1 when already open, 2 for a missing file, EFBIG for a
    // text larger than a reply may hold (ReplyBudget), else the operating
    // system's error code of the step that failed (the object is then
    // closed).
    int Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // The next line without its LF and a CR before it; false at the end.
    bool ReadLine(QString& line);
    // The same, also telling whether the line held no character at all (a
    // line of a lone CR reads as empty but is not).
    bool ReadLine(QString& line, bool& bare);

    bool SetTokenHandler(kestTokenHandlerInterface* handler);
    // Feeds the whole text to the handler. 725 when the sizes had to be
    // measured; 1 without a handler or text; a handler's thrown error.
    kestError Tokenize();

    qint64 GetFileSize() const { return m_nFileSize; }

    // Writes bytes as the whole new content of the file open for reading,
    // through path, which must still lead to it: 0, else the system's error
    // of the step that failed (ESTALE when the path leads to another file
    // now), with the writer's reason in UserFileReplacement::LastErrorString().
    // written receives the file written.
    int ReplaceFileRead(const QString& path, const QByteArray& bytes, QString* written = nullptr);

    // Removes the file open for reading through path, while the path still
    // leads to it and it is as it was opened: 0, else as ReplaceFileRead.
    int RemoveFileRead(const QString& path);

private:
    int open(const QString& path, bool mayConvert);
    // Replaces the file read through path by its UTF-16 text; converted
    // receives the file written.
    int convertToUnicode(const QString& path, const uchar* bytes, qint64 size, QString& converted);

    bool m_bOpen = false;
    QFile m_file;
    uchar* m_pView = nullptr;
    const char16_t* m_pText = nullptr;
    const char16_t* m_pEnd = nullptr;
    const char16_t* m_pPos = nullptr;
    kestTokenHandlerInterface* m_pHandler = nullptr;
    qint64 m_nFileSize = 0;
    // The file as it was opened, before a byte of it was read: a rewrite
    // goes only over the file still as it was then.
    struct stat m_opened = {};
    // Another program held it open for writing right after that look.
    bool m_bOpenForWritingAtLook = false;
};
