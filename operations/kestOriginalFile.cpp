#include "operations/kestOriginalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace originalfile {

QString uniqueName(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("/.%1.%2.original")
                        .arg(name)
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Writes the kept bytes over the file in one step: a reader never sees half.
bool copyOver(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    // Unbuffered, so that a write the disk cuts short shows in its count.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 read = source.read(buffer, sizeof buffer);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (target.write(buffer, read) != read)
            return false;
    }
    return target.commit();
}

} // namespace originalfile

kestOriginalFile::~kestOriginalFile()
{
    if (!m_strKept.isEmpty())
        QFile::remove(m_strKept);
}

bool kestOriginalFile::Keep()
{
    const QFileInfo info(m_strPath);
    const QByteArray source = QFile::encodeName(m_strPath);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString kept = originalfile::uniqueName(info.absolutePath(), info.fileName());
        if (::link(source.constData(), QFile::encodeName(kept).constData()) == 0) {
            m_strKept = kept;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString kept = originalfile::uniqueName(QDir::tempPath(), info.fileName());
        if (QFile::exists(kept))
            continue;
        if (QFile::copy(m_strPath, kept)) {
            m_strKept = kept;
            return true;
        }
        QFile::remove(kept);
        break;
    }
    return false;
}

bool kestOriginalFile::Restore()
{
    if (m_strKept.isEmpty())
        return false;
    const QByteArray kept = QFile::encodeName(m_strKept);
    const QByteArray path = QFile::encodeName(m_strPath);
    // A link beside the file goes back in one rename; a copy elsewhere is
    // written over the file whole.
    if (::rename(kept.constData(), path.constData()) == 0 ||
        originalfile::copyOver(m_strKept, m_strPath)) {
        QFile::remove(m_strKept);
        m_strKept.clear();
        return true;
    }
    return false;
}
