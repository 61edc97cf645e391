#include "model/kestStdioFile.h"

#include "model/kestFileDataArchiveReader.h"
#include "model/kestTokenHandlerInterface.h"
#include "platform/CodePage.h"
#include "platform/LargeBlock.h"
#include "protocol/kestFileStatus.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kLf = u'\n';
constexpr char16_t kCr = u'\r';
// The system's code for a text that does not convert.
constexpr int kNoUnicodeTranslation = 1113;

int osError(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// The end of the text before the next LF, without a CR just before it.
const char16_t* withoutCr(const char16_t* from, const char16_t* lineFeed)
{
    return lineFeed > from && lineFeed[-1] == kCr ? lineFeed - 1 : lineFeed;
}

// The first TAB or LF from p on, or end. bracket is set when a '[' lies
// before it, so only such cells are searched for escapes. Eight units are
// compared at a time where the processor allows.
const char16_t* cellEnd(const char16_t* p, const char16_t* end, bool& bracket)
{
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi16(short(kTab));
    const __m128i lineFeed = _mm_set1_epi16(short(kLf));
    const __m128i open = _mm_set1_epi16(short(u'['));
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int stops = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, tab), _mm_cmpeq_epi16(units, lineFeed)));
        const int brackets = _mm_movemask_epi8(_mm_cmpeq_epi16(units, open));
        if (stops != 0) {
            const int at = __builtin_ctz(unsigned(stops)); // a byte index, even
            if ((brackets & ((1 << at) - 1)) != 0)
                bracket = true;
            return p + at / 2;
        }
        if (brackets != 0)
            bracket = true;
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if (*p == kTab || *p == kLf)
            return p;
        if (*p == u'[')
            bracket = true;
    }
    return end;
}

// The rows and columns of a table whose first row starts at at: the columns
// of that row, and every later line with at least one character that is not
// a header line.
void measureTable(const char16_t* at, const char16_t* end, int& rows, int& columns)
{
    const char16_t* lineFeed = std::find(at, end, kLf);
    columns = int(std::count(at, lineFeed, kTab)) + 1;
    rows = 1;
    for (const char16_t* p = lineFeed; p < end;) {
        const char16_t* start = p + 1;
        if (start >= end)
            break;
        p = std::find(start, end, kLf);
        if (p > start && *start != u'#')
            ++rows;
    }
}

// Hands a cell to the listener; the block reader also learns whether the
// cell may hold an escape.
template <typename Handler> void giveCell(Handler& handler, const char16_t* text, qsizetype length, bool bracket)
{
    if constexpr (std::is_same_v<Handler, kestFileDataArchiveReader>)
        handler.AddScannedCell(text, length, bracket);
    else
        handler.OnCell(text, length);
}

template <typename Handler>
kestError tokenizeText(Handler& handler, const char16_t* text, const char16_t* end, qint64 fileSize)
{
    kestError result;
    try {
        handler.OnBegin(fileSize);
        const char16_t* p = text;
        bool atLineStart = true;
        while (p < end) {
            if (*p == u'#') {
                const char16_t* lineFeed = std::find(p + 1, end, kLf);
                const char16_t* lineEnd = lineFeed < end ? withoutCr(p + 1, lineFeed) : lineFeed;
                handler.OnHeaderLine(p + 1, lineEnd - (p + 1));
                p = lineFeed < end ? lineFeed + 1 : end;
                atLineStart = true;
                continue;
            }
            // A line without a single character holds no row.
            if (atLineStart && *p == kLf) {
                ++p;
                continue;
            }
            if (handler.NeedsSizes()) {
                int rows;
                int columns;
                measureTable(p, end, rows, columns);
                handler.OnSizes(rows, columns);
                result = kestError(725);
            }
            bool bracket = false;
            const char16_t* stop = cellEnd(p, end, bracket);
            if (stop < end && *stop == kLf) {
                giveCell(handler, p, withoutCr(p, stop) - p, bracket);
                handler.OnEndOfRow();
                atLineStart = true;
            } else {
                giveCell(handler, p, stop - p, bracket);
                atLineStart = false;
            }
            p = stop < end ? stop + 1 : end;
        }
        handler.OnEnd();
    } catch (const kestError& error) {
        return error;
    }
    return result;
}

} // namespace

kestStdioFile::~kestStdioFile()
{
    Close();
}

int kestStdioFile::Open(const QString& path)
{
    if (m_bOpen)
        return -1;
    return open(path, true);
}

int kestStdioFile::open(const QString& path, bool mayConvert)
{
    kestFileStatus status;
    if (!kestFileStatus::GetStatus(path, &status) || !status.Exists())
        return 2;
    if (m_pHandler)
        m_pHandler->OnFileTime(status.GetModifiedTime());

    m_file.setFileName(path);
    errno = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        const int error = osError(5);
        Close();
        return error;
    }
    m_nFileSize = m_file.size();
    if (m_nFileSize == 0) {
        m_bOpen = true;
        return 0;
    }
    errno = 0;
    m_pView = m_file.map(0, m_nFileSize);
    if (!m_pView) {
        const int error = osError(8);
        Close();
        return error;
    }
    LargeBlock::AdviseSequentialRead(m_pView, size_t(m_nFileSize));
    if (m_nFileSize >= 2 && m_pView[0] == 0xFF && m_pView[1] == 0xFE) {
        // The view is page-aligned, so the text after the mark is aligned too.
        m_pText = reinterpret_cast<const char16_t*>(m_pView + 2);
        m_pEnd = m_pText + (m_nFileSize - 2) / 2;
        m_pPos = m_pText;
        m_bOpen = true;
        return 0;
    }
    if (!mayConvert) {
        Close();
        return kNoUnicodeTranslation;
    }
    const int error = convertToUnicode(path, m_pView, m_nFileSize);
    Close();
    if (error != 0)
        return error;
    return open(path, false);
}

int kestStdioFile::convertToUnicode(const QString& path, const uchar* bytes, qint64 size)
{
    const QString text = AnsiCodePage::toUnicode(QByteArrayView(bytes, size));
    if (text.isEmpty())
        return kNoUnicodeTranslation;
    QByteArray image("\xFF\xFE", 2);
    image.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QSaveFile out(path);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        return osError(5);
    if (out.write(image) != image.size() || !out.commit())
        return osError(29);
    return 0;
}

void kestStdioFile::Close()
{
    if (m_pView)
        m_file.unmap(m_pView);
    m_file.close();
    m_pView = nullptr;
    m_pText = m_pEnd = m_pPos = nullptr;
    m_nFileSize = 0;
    m_bOpen = false;
}

bool kestStdioFile::ReadLine(QString& line)
{
    bool bare;
    return ReadLine(line, bare);
}

bool kestStdioFile::ReadLine(QString& line, bool& bare)
{
    if (!m_pPos || m_pPos >= m_pEnd)
        return false;
    const char16_t* lineFeed = std::find(m_pPos, m_pEnd, kLf);
    const char16_t* end = lineFeed < m_pEnd ? withoutCr(m_pPos, lineFeed) : lineFeed;
    bare = lineFeed == m_pPos;
    line = QString(reinterpret_cast<const QChar*>(m_pPos), end - m_pPos);
    m_pPos = lineFeed < m_pEnd ? lineFeed + 1 : m_pEnd;
    return true;
}

bool kestStdioFile::SetTokenHandler(kestTokenHandlerInterface* handler)
{
    if (!handler)
        return false;
    m_pHandler = handler;
    return true;
}

kestError kestStdioFile::Tokenize()
{
    if (!m_pHandler)
        return kestError(1);
    if (!m_bOpen || !m_pText)
        return kestError(1);
    // The block reader is called directly, so each cell costs no call
    // through the interface; any other listener goes through it.
    if (auto* reader = dynamic_cast<kestFileDataArchiveReader*>(m_pHandler))
        return tokenizeText(*reader, m_pText, m_pEnd, m_nFileSize);
    return tokenizeText(*m_pHandler, m_pText, m_pEnd, m_nFileSize);
}
