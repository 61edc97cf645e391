/*
 * Keeps one process-wide table of resource roots behind a mutex and answers file and string
 * lookups against it. Register and AddRoot put normalized roots, each ending in a slash, into the
 * table, and SetCurrentRoot picks the root tried first. A search tries that root, then the
 * built-in roots. Find tests whether a file exists, root by root. LoadString reads a root's
 * strings.tsv on first use and caches the parsed table until that root is registered again or
 * unregistered. Unregistering the current root clears it, so later searches use the built-in roots
 * alone.
 */
#include "platform/ResourceSet.h"

#include "platform/DebugOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QResource>

namespace {

struct Registry
{
    QMutex lock;
    // Every registered or added root; only IsRegistered reads this list, while searches use
    // builtIn and current.
    QStringList roots;   // in the order of registration
    QStringList builtIn; // of the program itself, searched after the current one
    QString current;
    QHash<QString, QHash<unsigned int, QString>> strings; // per root, read once
};

// A function-local static, so the table is built on first use.
Registry& registry()
{
    static Registry r;
    return r;
}

// A trailing slash makes ":/a" and ":/a/" one entry, so paths can be joined by plain
// concatenation: ":/kestBrenlowRes" becomes ":/kestBrenlowRes/".
QString normalizedRoot(QString root)
{
    if (!root.endsWith(QLatin1Char('/')))
        root.append(QLatin1Char('/'));
    return root;
}

// A backslash before anything other than n, t or a backslash is kept together with that character,
// and a lone backslash at the end is kept as it is.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        // Advancing i here keeps the loop from visiting the escaped character a second time.
        const QChar next = text[++i];
        if (next == QLatin1Char('n'))
            out.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('t'))
            out.append(QLatin1Char('\t'));
        else if (next == QLatin1Char('\\'))
            out.append(QLatin1Char('\\'));
        else
            out.append(c).append(next);
    }
    return out;
}

// A missing or unreadable file gives an empty table, which LoadString caches like any other.
QHash<unsigned int, QString> readStrings(const QString& root)
{
    QHash<unsigned int, QString> table;
    QFile file(root + QStringLiteral("strings.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString all = QString::fromUtf8(file.readAll());
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // Dropping the carriage return before the emptiness test lets a CRLF file parse like an LF
        // one.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // The id needs at least one character before the first tab, so a line with no tab, a
        // leading tab or a non-numeric id is reported by its one-based line number. Everything
        // after the first tab, further tabs included, is the text, and a repeated id keeps the
        // later line.
        const unsigned int id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
        if (!ok) {
            OutputDebugString(QStringLiteral("%1strings.tsv line %2 is no string entry").arg(root).arg(n + 1));
            continue;
        }
        table.insert(id, unescape(line.mid(tab + 1)));
    }
    return table;
}

// The caller must hold r.lock. With current ":/b/" and builtIn [":/a/", ":/b/"], the order is
// [":/b/", ":/a/"], because the current root is not listed twice.
QStringList searchOrderLocked(const Registry& r)
{
    QStringList order;
    if (!r.current.isEmpty())
        order.append(r.current);
    for (const QString& root : r.builtIn)
        if (root != r.current)
            order.append(root);
    return order;
}

} // namespace

bool ResourceSet::Register(const QString& rccPath, const QString& root)
{
    const QString mapped = normalizedRoot(root);
    // The root exists in the resource tree only once the file is mapped, so the file is registered
    // before the root is checked and unregistered again when the root is absent.
    if (!QFileInfo(rccPath).isFile() || !QResource::registerResource(rccPath))
        return false;
    if (!QFileInfo(mapped).isDir()) {
        OutputDebugString(QStringLiteral("%1 does not hold %2").arg(rccPath, mapped));
        QResource::unregisterResource(rccPath);
        return false;
    }
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    if (!r.roots.contains(mapped))
        r.roots.append(mapped);
    // Dropping the cached strings makes the next LoadString read the newly mapped strings.tsv.
    r.strings.remove(mapped);
    return true;
}

bool ResourceSet::AddRoot(const QString& root)
{
    const QString mapped = normalizedRoot(root);
    if (!QFileInfo(mapped).isDir())
        return false;
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    if (!r.roots.contains(mapped))
        r.roots.append(mapped);
    if (!r.builtIn.contains(mapped))
        r.builtIn.append(mapped);
    return true;
}

void ResourceSet::Unregister(const QString& rccPath, const QString& root)
{
    const QString mapped = normalizedRoot(root);
    // The roots and the cache are cleared even if the resource file was never registered.
    QResource::unregisterResource(rccPath);
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.roots.removeAll(mapped);
    r.builtIn.removeAll(mapped);
    r.strings.remove(mapped);
    if (r.current == mapped)
        r.current.clear();
}

QString ResourceSet::CurrentRoot()
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    return r.current;
}

QString ResourceSet::SetCurrentRoot(const QString& root)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    const QString previous = r.current;
    // An empty root clears current rather than being normalized to "/".
    r.current = root.isEmpty() ? QString() : normalizedRoot(root);
    return previous;
}

QStringList ResourceSet::SearchOrder()
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    // The list is copied under the lock, so callers can walk it without holding the lock.
    return searchOrderLocked(r);
}

bool ResourceSet::IsRegistered(const QString& root)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    return r.roots.contains(normalizedRoot(root));
}

QString ResourceSet::Find(const QString& root, const QString& kind, const QString& name)
{
    // This takes no lock and does not check that the root is registered.
    const QString path = normalizedRoot(root) + kind + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}

QString ResourceSet::Find(const QString& kind, const QString& name)
{
    for (const QString& root : SearchOrder()) {
        const QString path = Find(root, kind, name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString ResourceSet::LoadString(const QString& root, unsigned int id)
{
    const QString mapped = normalizedRoot(root);
    Registry& r = registry();
    // Any root, registered or not, gets a cache entry. Filling the entry under the lock means a
    // root's file is read once between invalidations, even with concurrent callers.
    QMutexLocker locker(&r.lock);
    auto it = r.strings.find(mapped);
    if (it == r.strings.end())
        it = r.strings.insert(mapped, readStrings(mapped));
    return it->value(id);
}

QString ResourceSet::LoadString(unsigned int id)
{
    for (const QString& root : SearchOrder()) {
        const QString text = LoadString(root, id);
        // A text that is empty counts as missing, so the search moves on to the next root.
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
