#include "platform/DesktopKeyFile.h"

#include "platform/UserFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopKeyFile {

namespace {

// Up to limit + 1 bytes of an open file, so a longer one shows as such
// however its size changes while it is read.
bool readBounded(int fd, qint64 limit, QByteArray* bytes)
{
    constexpr qint64 kStep = 1 << 16;
    while (bytes->size() <= limit) {
        const qsizetype had = bytes->size();
        const qint64 want = qMin(kStep, limit + 1 - had);
        bytes->resize(had + want);
        const ssize_t got = ::read(fd, bytes->data() + had, size_t(want));
        if (got < 0 && errno == EINTR) {
            bytes->resize(had);
            continue;
        }
        bytes->resize(had + qMax<qsizetype>(got, 0));
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

// Undoes a value's escapes; a list is also split at each unescaped ";".
QStringList unescaped(const QString& written, bool list)
{
    const QChar separator(QLatin1Char(';'));
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QChar c = written[i];
        if (list && c == separator) {
            items << item;
            item.clear();
            continue;
        }
        if (c != QLatin1Char('\\') || i + 1 == written.size()) {
            item += c;
            continue;
        }
        const QChar next = written[++i];
        switch (next.unicode()) {
        case 's':
            item += QLatin1Char(' ');
            break;
        case 'n':
            item += QLatin1Char('\n');
            break;
        case 't':
            item += QLatin1Char('\t');
            break;
        case 'r':
            item += QLatin1Char('\r');
            break;
        case '\\':
            item += QLatin1Char('\\');
            break;
        default:
            // "\;" stands for the separator itself only in a list; any other
            // escape is not one and stays as written.
            if (!list || next != separator)
                item += c;
            item += next;
            break;
        }
    }
    items << item;
    return items;
}

} // namespace

Groups Parse(QByteArrayView text)
{
    Groups groups;
    Group* group = nullptr;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QString line = QString::fromUtf8(text.sliced(start, end - start)).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys before the first group belong to none: no file the desktop
        // reads has them.
        if (!group || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.isEmpty())
            (*group)[key] = line.mid(equals + 1).trimmed();
    }
    return groups;
}

Groups Read(const QString& path)
{
    // A list made a named pipe would otherwise hold the reader until
    // someone writes into it.
    struct stat st;
    const int fd = OpenUserFile(path, nullptr, O_NOCTTY, &st);
    if (fd < 0)
        return {};
    QByteArray bytes;
    const bool read = st.st_size <= kMaxBytes && readBounded(fd, kMaxBytes, &bytes) && bytes.size() <= kMaxBytes;
    ::close(fd);
    return read ? Parse(bytes) : Groups();
}

QString Value(const QString& written)
{
    return unescaped(written, false).constFirst();
}

QStringList List(const QString& written)
{
    QStringList items = unescaped(written, true);
    items.removeAll(QString());
    return items;
}

} // namespace DesktopKeyFile
