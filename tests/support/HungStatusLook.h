#pragma once
// A volume that does not answer, as the start-up's look at the kept copies
// sees it: while the object lives, a look at the one path given hangs until
// Let (or the object's end) lets it go, and every other look is the
// system's. The looking thread may outlive the start that gave up on it:
// what it waits on is shared with it, never the test's.

#include "platform/KeptCopyRecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <sys/stat.h>

class HungStatusLook
{
public:
    explicit HungStatusLook(const QString& path) : m_gate(std::make_shared<Gate>())
    {
        KeptCopyRecord::SetStatusLook(
            [gate = m_gate, path](const QByteArray& named, struct stat& status, bool follow) {
                if (QFile::decodeName(named) == path) {
                    std::unique_lock lock(gate->mutex);
                    gate->opened.wait(lock, [&gate] { return gate->open; });
                }
                return follow ? ::stat(named.constData(), &status) : ::lstat(named.constData(), &status);
            });
        // Any bound is enough: the start is only to return.
        KeptCopyRecord::SetLookBound(1);
    }
    ~HungStatusLook() { Let(); }
    HungStatusLook(const HungStatusLook&) = delete;
    HungStatusLook& operator=(const HungStatusLook&) = delete;

    // The path answers, and the looks are the program's own again.
    void Let()
    {
        {
            const std::lock_guard lock(m_gate->mutex);
            m_gate->open = true;
            m_gate->opened.notify_all();
        }
        KeptCopyRecord::SetStatusLook({});
        KeptCopyRecord::SetLookBound(KeptCopyRecord::kLookBoundMs);
    }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<Gate> m_gate;
};
