#include "model/kestStdioFile.h"

#include "model/kestTokenHandlerInterface.h"
#include "platform/CodePage.h"
#include "protocol/kestFileStatus.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>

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

void kestStdioFile::measureSizes(const char16_t* at, int& rows, int& columns) const
{
    const char16_t* lineFeed = std::find(at, m_pEnd, kLf);
    columns = int(std::count(at, lineFeed, kTab)) + 1;
    rows = 1;
    // Every later line with at least one character is a row, header lines apart.
    for (const char16_t* p = lineFeed; p < m_pEnd;) {
        const char16_t* start = p + 1;
        if (start >= m_pEnd)
            break;
        p = std::find(start, m_pEnd, kLf);
        if (p > start && *start != u'#')
            ++rows;
    }
}

kestError kestStdioFile::Tokenize()
{
    if (!m_pHandler)
        return kestError(1);
    if (!m_bOpen || !m_pText)
        return kestError(1);
    kestError result;
    try {
        m_pHandler->OnBegin(m_nFileSize);
        const char16_t* p = m_pText;
        bool atLineStart = true;
        while (p < m_pEnd) {
            if (*p == u'#') {
                const char16_t* lineFeed = std::find(p + 1, m_pEnd, kLf);
                const char16_t* end = lineFeed < m_pEnd ? withoutCr(p + 1, lineFeed) : lineFeed;
                m_pHandler->OnHeaderLine(p + 1, end - (p + 1));
                p = lineFeed < m_pEnd ? lineFeed + 1 : m_pEnd;
                atLineStart = true;
                continue;
            }
            // A line without a single character holds no row.
            if (atLineStart && *p == kLf) {
                ++p;
                continue;
            }
            if (m_pHandler->NeedsSizes()) {
                int rows;
                int columns;
                measureSizes(p, rows, columns);
                m_pHandler->OnSizes(rows, columns);
                result = kestError(725);
            }
            const char16_t* stop = p;
            while (stop < m_pEnd && *stop != kTab && *stop != kLf)
                ++stop;
            if (stop < m_pEnd && *stop == kLf) {
                m_pHandler->OnCell(p, withoutCr(p, stop) - p);
                m_pHandler->OnEndOfRow();
                atLineStart = true;
            } else {
                m_pHandler->OnCell(p, stop - p);
                atLineStart = false;
            }
            p = stop < m_pEnd ? stop + 1 : m_pEnd;
        }
        m_pHandler->OnEnd();
    } catch (const kestError& error) {
        return error;
    }
    return result;
}
