/*
 * Implements the keyed store by folding every key to lower case before each lookup or change, so
 * "Doc" and "doc" name the same entry, and by taking the one mutex for each call. Texts and
 * records live in separate hashes under the same folded key, which is why Clear removes from both;
 * the flag sits outside the keyed hashes.
 */
#include "testvault/TestVaultArchiveValues.h"

QStringList TestVaultArchiveValues::Strings(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    // value() gives an empty list for an unknown key, so an empty answer does not tell a missing
    // key from a stored empty list; HasStrings does.
    return m_strings.value(fold(key));
}

bool TestVaultArchiveValues::HasStrings(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_strings.contains(fold(key));
}

void TestVaultArchiveValues::SetStrings(const QString& key, const QStringList& values)
{
    std::lock_guard lock(m_mutex);
    // insert replaces any list already stored under the folded key.
    m_strings.insert(fold(key), values);
}

void TestVaultArchiveValues::AppendStrings(const QString& key, const QStringList& values)
{
    std::lock_guard lock(m_mutex);
    // operator[] first creates an empty list for a new key, so appending to an unknown key acts as
    // setting it.
    m_strings[fold(key)].append(values);
}

QByteArray TestVaultArchiveValues::Record(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_records.value(fold(key));
}

void TestVaultArchiveValues::SetRecord(const QString& key, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_records.insert(fold(key), bytes);
}

void TestVaultArchiveValues::Clear(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_strings.remove(fold(key));
    m_records.remove(fold(key));
}

qint32 TestVaultArchiveValues::Flag() const
{
    std::lock_guard lock(m_mutex);
    return m_flag;
}

void TestVaultArchiveValues::SetFlag(qint32 flag)
{
    std::lock_guard lock(m_mutex);
    m_flag = flag;
}
