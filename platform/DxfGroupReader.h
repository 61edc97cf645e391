#pragma once
// Reads the group-code pairs of an ASCII DXF drawing one by one.
//
// A pair is two lines: the group code, an integer that writers may pad with
// spaces, then its value. Lines end in LF or CRLF. The drawing goes through
// one buffer that is reused from piece to piece, so a drawing of any size is
// read in the same small memory; a line that does not fit the buffer is
// refused rather than grown into. A value stays valid until the next pair is
// read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

class DxfGroupReader
{
public:
    // The longest line read; the format splits its long texts well below it.
    static constexpr qsizetype kMaxLine = 64 * 1024;

    explicit DxfGroupReader(QIODevice& device);

    // The next pair; false at the end of the drawing (its EOF or the end of
    // the data after a whole pair) and on a fault, which Error() then names.
    bool Next();
    int Code() const { return m_code; }
    QByteArrayView Value() const { return m_value; }
    // Empty unless reading stopped on a fault.
    const QString& Error() const { return m_error; }

private:
    enum class Line
    {
        Read,
        End,
        Fault
    };
    Line ReadLine(QByteArrayView& line);
    Line ReadLineAcrossPieces(QByteArrayView& line);
    bool Fill();
    bool Fail(const QString& message);

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_deviceDone = false;
    bool m_started = false;
    bool m_finished = false;
    int m_code = 0;
    QByteArrayView m_value;
    qint64 m_line = 0;
    QString m_error;
};
