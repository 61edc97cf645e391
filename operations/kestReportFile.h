#pragma once
// The bulk check-in report on disk: a text file in UTF-8 that begins with a
// byte-order mark, whose line ends are CR LF. UTF-8 keeps every character of
// a document or folder name whole (the ANSI code page would turn many into
// "?"), and the mark tells the desktop's editors which encoding they read.
// It is opened for each write and closed again, so the report is complete up
// to its last line whatever happens to the run.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <initializer_list>

class kestReportFile
{
public:
    enum OpenMode
    {
        // A new report, begun with the byte-order mark; an existing file is
        // never overwritten.
        CreateNew,
        // An existing report, written at its end; a missing one is not made.
        AppendExisting,
    };

    kestReportFile() = default;
    ~kestReportFile() { Close(); }
    kestReportFile(const kestReportFile&) = delete;
    kestReportFile& operator=(const kestReportFile&) = delete;

    // False when the file cannot be opened; error then holds the system's reason.
    bool Open(const QString& path, OpenMode mode, QString* error = nullptr);
    bool IsOpen() const { return m_file.isOpen(); }
    // Converts the text to UTF-8, each "\n" to CR LF, and writes it at the
    // current position. A line of any length is written whole or not at
    // all: false, with the file as it was, when not every byte could be written.
    bool WriteString(const QString& text);
    // The pieces one after the other, as one write.
    bool WriteStrings(std::initializer_list<QStringView> pieces);
    void Close();

    // The bytes WriteString writes for a text.
    static QByteArray Encode(const QString& text);
    // Appends those bytes to out in one pass over the text.
    static void EncodeTo(QStringView text, QByteArray& out);

private:
    QFile m_file;
    // Reused from line to line: a run of many documents writes its lines
    // without making a buffer for each.
    QByteArray m_buffer;
};
