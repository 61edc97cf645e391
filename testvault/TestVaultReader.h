#pragma once
// Reads the byte forms of TestVaultWriter back from a buffer or a live
// connection. Every length and count is checked against what is left (or, on
// a connection, against a fixed ceiling) before anything is allocated, and a
// short or malformed input raises TestVaultError.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TestVaultSource
{
public:
    virtual ~TestVaultSource() = default;
    // Exactly count bytes, or TestVaultError / TestVaultClosed.
    virtual void Take(char* out, qint64 count) = 0;
    // Bytes still available, or -1 when the source cannot know (a socket).
    virtual qint64 Remaining() const = 0;
    // The most the source will still give, or -1 without a bound of its own.
    virtual qint64 Allowance() const { return -1; }
};

class TestVaultBufferSource : public TestVaultSource
{
public:
    explicit TestVaultBufferSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    void Take(char* out, qint64 count) override;
    qint64 Remaining() const override { return m_bytes.size() - m_position; }
    qint64 Position() const { return m_position; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

class TestVaultReader
{
public:
    // Ceilings for sources that cannot tell how much is left.
    static constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxCount = 1000000;

    explicit TestVaultReader(TestVaultSource& source) : m_source(source) {}

    quint8 Byte();
    quint16 Word();
    qint32 Int();
    qint64 Int64();
    QByteArray Raw(qint64 count);

    QString PositionalString();
    QStringList PositionalArray();
    // A positional element count: refused when negative or when that many
    // elements of at least minBytesEach bytes cannot follow.
    qint32 Count(qint64 minBytesEach, const char* what);

    QString ArchiveString();
    quint32 ArchiveCount();
    QStringList ArchiveStringArray();
    QStringList ArchiveStringList32();

    QString NarrowString();
    QString WideString();

    TestVaultSource& Source() { return m_source; }

private:
    // Refuses a length that cannot be there before a byte is allocated.
    void requireAvailable(qint64 count, qint64 unitSize, const char* what) const;
    QString utf16(qint64 byteCount);
    QStringList strings(qint64 count);

    TestVaultSource& m_source;
};
