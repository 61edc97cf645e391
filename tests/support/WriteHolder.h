#pragma once
// Another program holding a file open for writing: a child process that
// opens the file for appending, says so through a pipe, and holds it until
// the test has it save (append its bytes), or end, and close it.

#include "PipedChild.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

class WriteHolder
{
public:
    explicit WriteHolder(const QString& path)
        : m_child([name = QFile::encodeName(path)](int told, int say) {
              const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW);
              if (fd < 0 || ::write(say, "o", 1) != 1)
                  return 2;
              char save[256];
              const ssize_t got = ::read(told, save, sizeof save);
              if (got > 0 && ::write(fd, save, size_t(got)) != got)
                  return 3;
              return ::close(fd) == 0 ? 0 : 4;
          })
    {
        m_holding = m_child.Hear();
    }
    WriteHolder(const WriteHolder&) = delete;
    WriteHolder& operator=(const WriteHolder&) = delete;

    bool IsHolding() const { return m_holding; }

    // Appends save (at most 256 bytes), closes the file and ends: true when
    // the child did all of it.
    bool SaveAndEnd(const QByteArray& save)
    {
        return m_child.Tell(save.constData(), size_t(save.size())) && End();
    }

    // Closes the file unwritten (when not saved) and ends.
    bool End()
    {
        m_holding = false;
        return m_child.End();
    }

private:
    PipedChild m_child;
    bool m_holding = false;
};
