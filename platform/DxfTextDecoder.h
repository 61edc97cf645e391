#pragma once
// Turns the raw bytes of a DXF string into text.
//
// Drawings up to format AC1018 store their strings in the code page their
// header names ($DWGCODEPAGE, ANSI_1252 when absent); from AC1021 on they are
// UTF-8. Characters the code page lacks are written as \U+XXXX (a UTF-16
// unit) or \M+nXXXX (two bytes of one of five East Asian code pages). A code
// page nothing here decodes is reported as a fault, never read as another.

#include "platform/CodePageDecoder.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>

class DxfTextDecoder
{
public:
    // The decoding a drawing of this version and code page needs; an empty
    // version (no header) is read as UTF-8.
    void Configure(QByteArrayView version, QByteArrayView codePage);

    // False with Error() set when the text needs a code page that cannot be decoded.
    bool Decode(QByteArrayView raw, QString& text);
    const QString& Error() const { return m_error; }

    // The codec name for a code page as drawings name it; empty when unknown.
    static QByteArray CodecName(QByteArrayView codePage);

private:
    bool ResolveEscapes(QString& text);
    CodePageDecoder* MultiByteDecoder(int index);

    bool m_utf8 = true;
    QByteArray m_codePage;
    std::unique_ptr<CodePageDecoder> m_decoder;
    std::array<std::unique_ptr<CodePageDecoder>, 5> m_multiByte;
    QString m_error;
};
