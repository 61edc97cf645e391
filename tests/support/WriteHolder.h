#pragma once
// Another program holding a file open for writing: a child process that
// opens the file for appending, says so through a pipe, and holds it until
// the test has it save (append its bytes), or end, and close it. A child,
// since a descriptor of the test's own would count as the writer's.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class WriteHolder
{
public:
    explicit WriteHolder(const QString& path)
    {
        int said[2];
        int told[2];
        if (::pipe2(said, O_CLOEXEC) != 0)
            return;
        if (::pipe2(told, O_CLOEXEC) != 0) {
            ::close(said[0]);
            ::close(said[1]);
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls safe after a fork in a process of many threads; the
            // test's ends of the pipes are the test's alone.
            ::close(said[0]);
            ::close(told[1]);
            const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW);
            if (fd < 0 || ::write(said[1], "o", 1) != 1)
                ::_exit(2);
            char save[256];
            const ssize_t got = ::read(told[0], save, sizeof save);
            if (got > 0 && ::write(fd, save, size_t(got)) != got)
                ::_exit(3);
            ::_exit(::close(fd) == 0 ? 0 : 4);
        }
        ::close(said[1]);
        ::close(told[0]);
        m_tell = told[1];
        char opened = 0;
        ssize_t got = 0;
        do {
            got = ::read(said[0], &opened, 1);
        } while (got < 0 && errno == EINTR);
        ::close(said[0]);
        m_holding = m_pid > 0 && got == 1;
    }
    ~WriteHolder() { End(); }
    WriteHolder(const WriteHolder&) = delete;
    WriteHolder& operator=(const WriteHolder&) = delete;

    bool IsHolding() const { return m_holding; }

    // Appends save (at most 256 bytes), closes the file and ends: true when
    // the child did all of it.
    bool SaveAndEnd(const QByteArray& save)
    {
        if (m_tell < 0 || ::write(m_tell, save.constData(), size_t(save.size())) != save.size())
            return false;
        return End();
    }

    // Closes the file unwritten (when not saved) and ends.
    bool End()
    {
        if (m_tell >= 0)
            ::close(m_tell);
        m_tell = -1;
        if (m_pid <= 0)
            return false;
        int status = 0;
        pid_t ended = 0;
        do {
            ended = ::waitpid(m_pid, &status, 0);
        } while (ended < 0 && errno == EINTR);
        m_pid = -1;
        m_holding = false;
        return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_tell = -1;
    bool m_holding = false;
};
