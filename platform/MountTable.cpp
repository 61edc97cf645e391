#include "platform/MountTable.h"

#include <QFile>

namespace MountTable {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The next field of a line from `at`, blanks before it skipped.
QByteArrayView nextField(QByteArrayView line, qsizetype& at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const qsizetype start = at;
    while (at < line.size() && !isBlank(line[at]))
        ++at;
    return line.sliced(start, at - start);
}

} // namespace

QByteArray Read(const QString& path, bool* cut)
{
    QByteArray table;
    if (cut)
        *cut = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // The kernel reports no size for its tables: read to the end, in steps.
    constexpr qint64 kStep = 1 << 16;
    while (table.size() <= kMaxBytes) {
        const qsizetype had = table.size();
        table.resize(had + kStep);
        const qint64 got = file.read(table.data() + had, kStep);
        table.resize(had + qMax<qint64>(got, 0));
        if (got <= 0)
            return table;
    }
    // Past the bound only whole lines are kept.
    if (cut)
        *cut = true;
    const qsizetype lastLine = table.lastIndexOf('\n', kMaxBytes - 1);
    table.truncate(lastLine < 0 ? 0 : lastLine + 1);
    return table;
}

void ForEachMount(
    QByteArrayView table,
    const std::function<void(QByteArrayView source, QByteArrayView folder, QByteArrayView type)>& visit)
{
    for (qsizetype start = 0; start < table.size();) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = table.sliced(start, end - start);
        start = end + 1;
        qsizetype at = 0;
        const QByteArrayView source = nextField(line, at);
        const QByteArrayView folder = nextField(line, at);
        const QByteArrayView type = nextField(line, at);
        if (!type.isEmpty())
            visit(source, folder, type);
    }
}

QByteArray Unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return field.toByteArray();
    const auto octal = [&field](qsizetype at) { return field[at] >= '0' && field[at] <= '7'; };
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

bool IsNetworkType(QByteArrayView type)
{
    for (const char* network : {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs", "9p"})
        if (type == QByteArrayView(network))
            return true;
    return false;
}

} // namespace MountTable
