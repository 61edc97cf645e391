#pragma once
// What the archive requests that no page sends keep between calls: texts and
// string-table records under a key (compared without regard to case), and one
// vault flag. A request that stores values puts them here, and the request
// that reads them answers from here, so their wire forms can be checked in
// round trips. Every member takes the one mutex.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

class TestVaultArchiveValues
{
public:
    QStringList Strings(const QString& key) const;
    bool HasStrings(const QString& key) const;
    void SetStrings(const QString& key, const QStringList& values);
    void AppendStrings(const QString& key, const QStringList& values);

    // The record's bytes as they arrived; empty when none was stored.
    QByteArray Record(const QString& key) const;
    void SetRecord(const QString& key, const QByteArray& bytes);

    // Forgets the texts and the record of the key.
    void Clear(const QString& key);

    qint32 Flag() const;
    void SetFlag(qint32 flag);

private:
    static QString fold(const QString& key) { return key.toLower(); }

    mutable std::mutex m_mutex;
    QHash<QString, QStringList> m_strings;
    QHash<QString, QByteArray> m_records;
    qint32 m_flag = 0;
};
