#pragma once
// The bulk check-in report on disk: a text file in the ANSI code page whose
// line ends are CR LF. It is opened for each write and closed again, so the
// report is complete up to its last line whatever happens to the run.

#include <QFile>
#include <QString>

class kestReportFile
{
public:
    enum OpenMode
    {
        // A new report; an existing file is never overwritten.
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
    // Converts the text to the ANSI code page (what it cannot hold becomes
    // '?'), each "\n" to CR LF, and writes it at the current position. A line
    // of any length is written whole or not at all: false, with the file as
    // it was, when not every byte could be written.
    bool WriteString(const QString& text);
    void Close();

    // The bytes WriteString writes for a text.
    static QByteArray Encode(const QString& text);

private:
    QFile m_file;
};
