#pragma once
// A named pipe that tells whether anything opened it for reading.
//
// A reader's open of a pipe waits for a writer; a watcher thread keeps
// trying to open the write end without waiting, which succeeds only while a
// reader is there, and then lets that reader go on to an empty pipe. So a
// window that reads the pipe is caught instead of hanging the test.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class WatchedPipe
{
public:
    WatchedPipe()
    {
        m_path = m_dir.filePath(QStringLiteral("pipe"));
        m_made = m_dir.isValid() && ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (m_made)
            m_watcher = std::thread([this] { watch(); });
    }
    ~WatchedPipe()
    {
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    bool wasOpened() const { return m_opened; }

private:
    void watch()
    {
        const QByteArray name = QFile::encodeName(m_path);
        while (!m_stop) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};
