/*
 * Maps a Windows code page number to a converter: 0 and 1252 through AnsiCodePage, 20127 and 28591
 * through Latin-1, 65001 through UTF-8 and 1200 through UTF-16LE. Any other number returns false
 * with the output left empty; IsSupported accepts exactly the pages both directions handle.
 */
#include "platform/CodePageText.h"

#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

bool CodePageText::IsSupported(int codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_WINUNICODE:
    case CP_WINDOWS1252:
    case CP_ASCII:
    case CP_LATIN1:
    case CP_UTF8:
        return true;
    default:
        return false;
    }
}

bool CodePageText::ToUnicode(int codePage, QByteArrayView bytes, QString& text)
{
    text.clear();
    switch (codePage) {
    case CP_ACP:
    case CP_WINDOWS1252:
        text = AnsiCodePage::toUnicode(bytes);
        return true;
    case CP_ASCII:
    case CP_LATIN1:
        // ASCII decodes as Latin-1, so bytes from 0x80 come through as U+0080-U+00FF instead of
        // being refused.
        text = QString::fromLatin1(bytes);
        return true;
    case CP_UTF8:
        text = QString::fromUtf8(bytes);
        return true;
    case CP_WINUNICODE: {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        text = decoder(bytes);
        return true;
    }
    default:
        return false;
    }
}

bool CodePageText::FromUnicode(int codePage, QStringView text, QByteArray& bytes)
{
    bytes.clear();
    switch (codePage) {
    case CP_ACP:
    case CP_WINDOWS1252:
        bytes = AnsiCodePage::fromUnicode(text);
        return true;
    case CP_ASCII:
    case CP_LATIN1: {
        bytes.reserve(text.size());
        // For ASCII, U+00E9 is at least 0x80 and becomes '?'; Latin-1 keeps it as byte 0xE9.
        const char16_t limit = codePage == CP_ASCII ? 0x80 : 0x100;
        for (QChar c : text)
            bytes.append(c.unicode() < limit ? char(c.unicode()) : '?');
        return true;
    }
    case CP_UTF8:
        bytes = text.toUtf8();
        return true;
    case CP_WINUNICODE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        bytes = encoder(text);
        return true;
    }
    default:
        return false;
    }
}
