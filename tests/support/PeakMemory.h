#pragma once
// The process's peak resident memory since the last Reset, from the kernel's
// own high-water mark, so a test can bound what a hostile answer made the
// client hold at its worst moment rather than what is left afterwards.

#include <QByteArray>
#include <QFile>

#include <QtGlobal>

class PeakMemory
{
public:
    PeakMemory() { Reset(); }

    // Lowers the high-water mark to what is resident now.
    void Reset()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_start = Resident(QByteArrayLiteral("VmRSS:"));
    }

    // How far the peak rose above where Reset left it, in bytes.
    qint64 Growth() const { return Resident(QByteArrayLiteral("VmHWM:")) - m_start; }

private:
    static qint64 Resident(const QByteArray& field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

    qint64 m_start = 0;
};
