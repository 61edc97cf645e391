#pragma once
// Reads the group-code pairs of a DXF drawing one by one, in either of its
// two forms.
//
// In the text form a pair is two lines: the group code, an integer that
// writers may pad with spaces, then its value. Lines end in LF or CRLF.
//
// The binary form opens with a 22-byte sentinel; then each pair is its group
// code (two bytes, little-endian; or, in the oldest drawings, one byte, 255
// announcing two more) and its value, stored as the code's range says: a
// NUL-terminated string, a 16-, 32- or 64-bit integer, a double, a one-byte
// flag, or a chunk of bytes behind its length byte. Numbers and chunks are
// handed on as the text form writes them (decimal, hexadecimal), so whoever
// reads the pairs reads both forms alike.
//
// The drawing goes through one buffer that is reused from piece to piece, so
// a drawing of any size is read in the same small memory; a line or string
// that does not fit the buffer is refused rather than grown into, and a value
// that runs past the end of the data is a fault. So are data that end before
// the drawing's closing EOF group (a group 0 reading EOF, blanks padding it
// aside), however whole their last pair: a drawing cut between two pairs is
// as short as one cut inside a pair. A value stays valid until the next pair
// is read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

class DxfGroupReader
{
public:
    // The longest line read; the format splits its long texts well below it.
    static constexpr qsizetype kMaxLine = 64 * 1024;
    // What opens a drawing in the binary form, its closing NUL included.
    static constexpr char kBinarySentinel[22] = "AutoCAD Binary DXF\r\n\x1a";

    explicit DxfGroupReader(QIODevice& device);

    // The next pair; false at the drawing's closing EOF group and on a
    // fault, which Error() then names.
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
    // At least count bytes in the buffer; false at the end of the data or on a fault.
    bool Ensure(qsizetype count);
    bool StartBinary();
    bool NextBinary();
    bool ReadBinaryValue(int code, qint64 at);
    bool Truncated(qint64 at);
    // The data ended before the EOF group: fails with the message unless a fault came first.
    bool CutShort(const QString& message);
    qint64 Offset() const { return m_offset + m_begin; }

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_deviceDone = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_binary = false;
    bool m_wideCodes = false; // the binary form's codes take two bytes each
    qint64 m_offset = 0;      // where in the drawing the buffer begins
    int m_code = 0;
    QByteArrayView m_value;
    char m_number[512] = {}; // a binary value as text: a number, or a chunk of up to 255 bytes in hex
    qint64 m_line = 0;
    QString m_error;
};
