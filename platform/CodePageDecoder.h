#pragma once
// One named code page's decoder for drawings' strings: Qt's converter where
// it has one, else the C library's (which holds the Korean Johab page Qt
// lacks). Bytes that do not decode become U+FFFD and the rest is still read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QStringDecoder;

class CodePageDecoder
{
public:
    explicit CodePageDecoder(const QByteArray& codec);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    bool IsValid() const;
    QString Decode(QByteArrayView raw);

private:
    QString DecodeThroughIconv(QByteArrayView raw);

    std::unique_ptr<QStringDecoder> m_qt;
    void* m_iconv = nullptr; // an iconv_t, opened only when Qt has no converter
};
