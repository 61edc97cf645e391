#pragma once
// The text of large DXF drawings for the benchmarks: group pairs and a run
// of plain lines to pad a drawing to its size.

#include <QByteArray>

inline void DxfPair(QByteArray& out, int code, const QByteArray& value)
{
    out += QByteArray::number(code) + '\n' + value + '\n';
}

inline QByteArray DxfLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        DxfPair(lines, 0, "LINE");
        DxfPair(lines, 8, "0");
        DxfPair(lines, 10, QByteArray::number(i));
        DxfPair(lines, 20, "0.0");
        DxfPair(lines, 11, "1.0");
        DxfPair(lines, 21, "1.0");
    }
    return lines;
}
