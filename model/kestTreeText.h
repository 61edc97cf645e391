#pragma once
// A text of a vault-tree node held in one pointer. An empty text costs
// nothing, and every node that shows the same text (a document's fields on
// each node that names it, an owner or a state text many documents repeat)
// shares one copy. It reads as a QString wherever one is expected.

#include <QString>

#include <atomic>
#include <utility>

class kestTreeText
{
public:
    kestTreeText() = default;
    // Implicit, so a node's text is set from a QString as before.
    kestTreeText(const QString& text)
    {
        if (!text.isEmpty())
            m_shared = new Shared{{1}, text};
    }
    kestTreeText(const char* text) : kestTreeText(QString::fromUtf8(text)) {}
    kestTreeText(const kestTreeText& other) noexcept : m_shared(other.m_shared) { retain(); }
    kestTreeText(kestTreeText&& other) noexcept : m_shared(std::exchange(other.m_shared, nullptr)) {}
    ~kestTreeText() { release(); }

    kestTreeText& operator=(const kestTreeText& other) noexcept
    {
        // Taken before releasing, which empties this text: other may be it.
        Shared* const incoming = other.m_shared;
        other.retain();
        release();
        m_shared = incoming;
        return *this;
    }
    kestTreeText& operator=(kestTreeText&& other) noexcept
    {
        if (this != &other) {
            release();
            m_shared = std::exchange(other.m_shared, nullptr);
        }
        return *this;
    }
    kestTreeText& operator=(const QString& text) { return *this = kestTreeText(text); }
    kestTreeText& operator=(const char* text) { return *this = kestTreeText(text); }

    operator QString() const { return toString(); }
    QString toString() const { return m_shared ? m_shared->text : QString(); }
    bool isEmpty() const { return m_shared == nullptr; }
    qsizetype size() const { return m_shared ? m_shared->text.size() : 0; }
    void clear() { *this = kestTreeText(); }
    int compare(const QString& other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return toString().compare(other, cs);
    }

    friend bool operator==(const kestTreeText& a, const kestTreeText& b)
    {
        return a.m_shared == b.m_shared || a.toString() == b.toString();
    }
    friend bool operator==(const kestTreeText& a, const QString& b) { return a.toString() == b; }
    friend bool operator==(const kestTreeText& a, const char* b) { return a.toString() == QString::fromUtf8(b); }

private:
    struct Shared
    {
        std::atomic<int> ref;
        QString text;
    };

    void retain() const
    {
        if (m_shared)
            m_shared->ref.fetch_add(1, std::memory_order_relaxed);
    }
    void release()
    {
        if (m_shared && m_shared->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_shared;
        m_shared = nullptr;
    }

    Shared* m_shared = nullptr;
};
