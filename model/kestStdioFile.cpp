#include "model/kestStdioFile.h"

#include "model/kestFileDataArchiveReader.h"
#include "model/kestTokenHandlerInterface.h"
#include "platform/CodePage.h"
#include "platform/FileClock.h"
#include "platform/LargeBlock.h"
#include "platform/OpenForWriting.h"
#include "platform/ReplyBudget.h"
#include "platform/UserFile.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"
#include "protocol/kestFileStatus.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <unistd.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kLf = u'\n';
constexpr char16_t kCr = u'\r';
// A piece of the text read at a time: 256 KiB, which the processor's cache holds.
constexpr qint64 kPieceUnits = 128 * 1024;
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

// Finds the cells' ends: the TABs and LFs of the text, 32 units at a time.
// Each block becomes a bit mask of its stops and one of its '[' characters,
// so a cell costs a few bit operations instead of a scan of its own, and
// only a cell with a '[' before its end is ever searched for escapes.
class StopScanner
{
public:
    explicit StopScanner(const char16_t* end) : m_end(end) {}

    // The first TAB or LF at or after p, or the end of the text; bracket
    // tells whether a '[' lies before it. p never moves backwards.
    Q_ALWAYS_INLINE const char16_t* Next(const char16_t* p, bool& bracket)
    {
        bool seen = false;
        for (;;) {
            if (!m_base || p - m_base >= kBlock)
                load(p);
            const quint32 from = ~quint32(0) << unsigned(p - m_base);
            const quint32 stops = m_stops & from;
            if (stops != 0) {
                const unsigned at = unsigned(__builtin_ctz(stops));
                bracket = seen || (m_brackets & from & ((quint32(1) << at) - 1)) != 0;
                return m_base + at;
            }
            seen = seen || (m_brackets & from) != 0;
            if (m_end - m_base <= kBlock) {
                bracket = seen;
                return m_end;
            }
            p = m_base + kBlock;
        }
    }

private:
    static constexpr qsizetype kBlock = 32;
    static constexpr qsizetype kPrefetchUnits = 1024;

    void load(const char16_t* at)
    {
        m_base = at;
#ifdef __SSE2__
        if (m_end - at >= kBlock) {
            // The cells' work between two blocks keeps the processor from
            // running ahead on its own; asking for the text further on hides
            // the wait for memory.
            if (m_end - at >= kPrefetchUnits + kBlock)
                _mm_prefetch(reinterpret_cast<const char*>(at + kPrefetchUnits), _MM_HINT_T0);
            const __m128i tab = _mm_set1_epi16(short(kTab));
            const __m128i lineFeed = _mm_set1_epi16(short(kLf));
            const __m128i open = _mm_set1_epi16(short(u'['));
            __m128i stops[4];
            __m128i brackets[4];
            for (int i = 0; i < 4; ++i) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8 * i));
                stops[i] = _mm_or_si128(_mm_cmpeq_epi16(units, tab), _mm_cmpeq_epi16(units, lineFeed));
                brackets[i] = _mm_cmpeq_epi16(units, open);
            }
            // Packing turns each unit's all-ones or zero word into one byte,
            // so a mask bit stands for one unit.
            m_stops = quint32(_mm_movemask_epi8(_mm_packs_epi16(stops[0], stops[1]))) |
                      quint32(_mm_movemask_epi8(_mm_packs_epi16(stops[2], stops[3]))) << 16;
            m_brackets = quint32(_mm_movemask_epi8(_mm_packs_epi16(brackets[0], brackets[1]))) |
                         quint32(_mm_movemask_epi8(_mm_packs_epi16(brackets[2], brackets[3]))) << 16;
            return;
        }
#endif
        m_stops = 0;
        m_brackets = 0;
        const qsizetype count = std::min<qsizetype>(m_end - at, kBlock);
        for (qsizetype i = 0; i < count; ++i) {
            if (at[i] == kTab || at[i] == kLf)
                m_stops |= quint32(1) << i;
            else if (at[i] == u'[')
                m_brackets |= quint32(1) << i;
        }
    }

    const char16_t* m_end;
    const char16_t* m_base = nullptr;
    quint32 m_stops = 0;
    quint32 m_brackets = 0;
};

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
template <typename Handler> Q_ALWAYS_INLINE void giveCell(Handler& handler, const char16_t* text, qsizetype length, bool bracket)
{
    if constexpr (std::is_same_v<Handler, kestFileDataArchiveReader>)
        handler.AddScannedCell(text, length, bracket);
    else
        handler.OnCell(text, length);
}

// Hands the text's tokens to the listener, in pieces of whole lines (the
// last piece may end without an LF); the state between pieces is only
// whether the next piece starts a line, which it always does.
template <typename Handler, typename Measure> class Tokenizer
{
public:
    Tokenizer(Handler& handler, Measure measure) : m_handler(handler), m_measure(measure) {}

    void Feed(const char16_t* p, const char16_t* end)
    {
        StopScanner scanner(end);
        while (p < end) {
            if (*p == u'#') {
                const char16_t* lineFeed = std::find(p + 1, end, kLf);
                const char16_t* lineEnd = lineFeed < end ? withoutCr(p + 1, lineFeed) : lineFeed;
                m_handler.OnHeaderLine(p + 1, lineEnd - (p + 1));
                p = lineFeed < end ? lineFeed + 1 : end;
                m_atLineStart = true;
                continue;
            }
            // A line without a single character holds no row.
            if (m_atLineStart && *p == kLf) {
                ++p;
                continue;
            }
            if (m_handler.NeedsSizes()) {
                int rows;
                int columns;
                m_measure(p, rows, columns);
                m_handler.OnSizes(rows, columns);
                m_result = kestError(725);
            }
            bool bracket = false;
            const char16_t* stop = scanner.Next(p, bracket);
            if (stop < end && *stop == kLf) {
                giveCell(m_handler, p, withoutCr(p, stop) - p, bracket);
                m_handler.OnEndOfRow();
                m_atLineStart = true;
            } else {
                giveCell(m_handler, p, stop - p, bracket);
                m_atLineStart = false;
            }
            p = stop < end ? stop + 1 : end;
        }
    }

    kestError Result() const { return m_result; }

private:
    Handler& m_handler;
    Measure m_measure;
    bool m_atLineStart = true;
    kestError m_result;
};

// Reads up to count units from the file at the byte offset; the units read,
// fewer only at the file's end, or -1 with errno set.
qint64 readUnits(int fd, char16_t* into, qint64 count, qint64 offset)
{
    auto* bytes = reinterpret_cast<char*>(into);
    qint64 have = 0;
    while (have < count * 2) {
        const ssize_t got = ::pread(fd, bytes + have, size_t(count * 2 - have), off_t(offset + have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        have += got;
    }
    return have / 2;
}

// The text (the mapped view from text to end) is read through the file in
// pieces that stay in the processor's cache, rather than walked in the
// mapping: every fresh page of a mapping costs a fault and a wait for
// memory, a piece read into the same buffer costs one copy. The mapping
// serves only to measure a table whose header lacks its sizes.
template <typename Handler>
kestError tokenizeFile(Handler& handler, int fd, const char16_t* text, const char16_t* end, qint64 fileSize)
{
    const qint64 units = end - text;
    std::vector<char16_t> piece(size_t(std::min<qint64>(units, kPieceUnits)) + 1);
    // The file's unit at the start of the buffer, and how many units at its
    // front are the unfinished line of the last piece.
    qint64 firstUnit = 0;
    qint64 kept = 0;
    qint64 read = 0;
    const auto measure = [&](const char16_t* at, int& rows, int& columns) {
        measureTable(text + firstUnit + (at - piece.data()), end, rows, columns);
    };
    Tokenizer<Handler, decltype(measure)> tokenizer(handler, measure);
    try {
        handler.OnBegin(fileSize);
        for (;;) {
            // A line longer than the buffer makes it grow.
            if (kept == qint64(piece.size()))
                piece.resize(piece.size() * 2);
            const qint64 wanted = std::min<qint64>(qint64(piece.size()) - kept, units - read);
            const qint64 got = readUnits(fd, piece.data() + kept, wanted, 2 + read * 2);
            if (got < 0)
                return kestError(osError(EIO), QStringLiteral("The table's text could not be read."));
            read += got;
            const char16_t* from = piece.data();
            const char16_t* filled = from + kept + got;
            if (got < wanted || read == units) {
                tokenizer.Feed(from, filled);
                break;
            }
            const char16_t* lastLf = filled;
            while (lastLf > from && lastLf[-1] != kLf)
                --lastLf;
            if (lastLf == from) {
                kept = filled - from;
                continue;
            }
            tokenizer.Feed(from, lastLf);
            kept = filled - lastLf;
            std::copy(lastLf, filled, piece.data());
            firstUnit += lastLf - from;
        }
        handler.OnEnd();
    } catch (const kestError& error) {
        return error;
    }
    return tokenizer.Result();
}

// Whether the open file starts with the UTF-16 byte-order mark, read
// without moving the file's position.
bool startsWithMark(const QFile& file)
{
    uchar mark[2] = {};
    qint64 got = -1;
    do
        got = ::pread(file.handle(), mark, sizeof mark, 0);
    while (got < 0 && errno == EINTR);
    return got == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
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

    errno = 0;
    // A pipe or a device in the table's place would hold the read for ever.
    if (!OpenUserFile(m_file, path)) {
        const int error = osError(5);
        Close();
        return error;
    }
    // Looked at before the read: a rewrite of the file read goes in only
    // while no other program changed it since, in the clock's same tick too.
    if (!FileClock::SettledLook(m_file.handle(), &m_opened)) {
        const int error = osError(5);
        Close();
        return error;
    }
    // A save under way across that look may land after the read: a rewrite
    // of what was read would go over it.
    m_bOpenForWritingAtLook = IsOpenForWriting(m_file.handle()) == OpenForWriting::Yes;
    m_nFileSize = m_file.size();
    // The text is held whole in the end (a table's cells, a block), so it
    // may take no more than a table the server sends may: a file in the
    // code page takes twice its size once it is UTF-16. A larger one, or a
    // sparse one claiming terabytes, is refused before anything is read.
    const qint64 textBytes = startsWithMark(m_file) ? m_nFileSize - 2 : m_nFileSize * 2;
    if (textBytes > ReplyBudget::Limit()) {
        Close();
        return EFBIG;
    }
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
    // A tokenizing reader reads the file in pieces; only the line reader
    // walks the mapping, which then is better mapped all at once.
    if (!m_pHandler)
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
    QString converted;
    const int error = convertToUnicode(path, m_pView, m_nFileSize, converted);
    Close();
    if (error != 0)
        return error;
    // The text is read from the file just written, wherever the link leads now.
    return open(converted, false);
}

int kestStdioFile::convertToUnicode(const QString& path, const uchar* bytes, qint64 size, QString& converted)
{
    const QString text = AnsiCodePage::toUnicode(QByteArrayView(bytes, size));
    if (text.isEmpty())
        return kNoUnicodeTranslation;
    QByteArray image("\xFF\xFE", 2);
    image.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return ReplaceFileRead(path, image, &converted);
}

int kestStdioFile::ReplaceFileRead(const QString& path, const QByteArray& bytes, QString* written)
{
    // Through a link the file it names is rewritten, and the link stays:
    // the file that was read, and no other the link was pointed at since.
    UserFileReplacement replacement(path, m_file.handle(), &m_opened, m_bOpenForWritingAtLook);
    if (!replacement.IsReady())
        return replacement.SystemError();
    errno = 0;
    const int fd = replacement.OpenTemporary();
    if (fd < 0)
        return osError(5);
    if (!WriteWhole(fd, bytes.constData(), bytes.size())) {
        const int error = osError(29);
        replacement.WriteFailed(error);
        return error;
    }
    if (!replacement.Commit())
        return replacement.SystemError() != 0 ? replacement.SystemError() : 29;
    if (written)
        *written = replacement.Target();
    return 0;
}

int kestStdioFile::RemoveFileRead(const QString& path)
{
    UserFileReplacement replacement(path, m_file.handle(), &m_opened, m_bOpenForWritingAtLook);
    if (!replacement.RemoveFound())
        return replacement.SystemError() != 0 ? replacement.SystemError() : ESTALE;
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
        return tokenizeFile(*reader, m_file.handle(), m_pText, m_pEnd, m_nFileSize);
    return tokenizeFile(*m_pHandler, m_file.handle(), m_pText, m_pEnd, m_nFileSize);
}
