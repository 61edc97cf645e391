#pragma once
// Another program acting on a test's file when the test says: a child
// process, since a descriptor of the test's own would count as the
// writer's, joined to the test by two pipes, one to tell it when to act and
// one on which it says what it has done.

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

class PipedChild
{
public:
    // Forks a child that runs act (with the end of the pipe it is told on,
    // and the end it says on) and ends with the number act returns. act may
    // call only what is safe after a fork in a process of many threads.
    explicit PipedChild(const std::function<int(int told, int say)>& act)
    {
        int tell[2];
        int said[2];
        if (::pipe2(tell, O_CLOEXEC) != 0)
            return;
        if (::pipe2(said, O_CLOEXEC) != 0) {
            ::close(tell[0]);
            ::close(tell[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // The test's ends of the pipes are the test's alone.
            ::close(tell[1]);
            ::close(said[0]);
            ::_exit(act(tell[0], said[1]));
        }
        ::close(tell[0]);
        ::close(said[1]);
        m_tell = tell[1];
        m_said = said[0];
    }
    ~PipedChild() { End(); }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Tells the child these bytes: true when they all went.
    bool Tell(const char* bytes, size_t count)
    {
        return m_pid > 0 && m_tell >= 0 && ::write(m_tell, bytes, count) == ssize_t(count);
    }
    // Waits until the child says a byte: true when it did, false when it
    // ended without a word.
    bool Hear() { return m_said >= 0 && ReadByte(m_said); }
    // Closes the pipes, which a child waiting to be told takes as the end,
    // and waits for the child: true when it ended with 0.
    bool End()
    {
        for (int* fd : {&m_tell, &m_said}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        if (m_pid <= 0)
            return false;
        int status = 0;
        pid_t ended = 0;
        do {
            ended = ::waitpid(m_pid, &status, 0);
        } while (ended < 0 && errno == EINTR);
        m_pid = -1;
        return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // One byte from fd, waited for: false at the end of the pipe. Safe in
    // the child too.
    static bool ReadByte(int fd)
    {
        char byte = 0;
        ssize_t got = 0;
        do {
            got = ::read(fd, &byte, 1);
        } while (got < 0 && errno == EINTR);
        return got == 1;
    }

private:
    pid_t m_pid = -1;
    int m_tell = -1;
    int m_said = -1;
};
