/*
 * A request body under code 101 that carries document, revision, user, note, modification time and
 * a flag to keep the old time. Write and Read walk the fields in the same order, and the time goes
 * through the shared time helpers rather than the store directly.
 */
#pragma once
// Replaces the file of a revision after its upload on the data port. The
// time travels as its low 32 bits.

#include "protocol/XMLStore.h"
#include "protocol/kestBodyValues.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestReplaceFileInfo : public kestRequestInfo
{
public:
    kestReplaceFileInfo() = default;
    // The arguments come user before note, but the members are declared note first, so the
    // initializers run in declaration order; each value still lands in the member of its own name.
    kestReplaceFileInfo(const QString& doc, const QString& rev, const QString& user, const QString& note,
                        qint64 modTime, bool useOldTime)
        : m_Doc(doc), m_Rev(rev), m_Note(note), m_User(user), m_ModTime(modTime), m_UseOldTime(useOldTime)
    {
    }

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }
    void SetNote(const QString& note) { m_Note = note; }
    QString GetNote() const { return m_Note; }
    void SetUser(const QString& user) { m_User = user; }
    QString GetUser() const { return m_User; }
    void SetModTime(qint64 modTime) { m_ModTime = modTime; }
    qint64 GetModTime() const { return m_ModTime; }
    void SetUseOldTime(bool useOldTime) { m_UseOldTime = useOldTime; }
    bool GetUseOldTime() const { return m_UseOldTime; }

    // Only document and revision must be set; user, note and the time may stay empty or at their
    // defaults.
    int IsValid() const override { return !m_Doc.isEmpty() && !m_Rev.isEmpty(); }
    int GetRequestCode() const override { return 101; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        store.WriteString("User", m_User);
        // User goes out before Note, the same order Read expects.
        store.WriteString("Note", m_Note);
        WriteTime(store, "ModTime", m_ModTime);
        store.WriteBool("UseOldTime", m_UseOldTime);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        m_User = store.ReadString("User");
        m_Note = store.ReadString("Note");
        m_ModTime = ReadTime(store, "ModTime");
        m_UseOldTime = store.ReadBool("UseOldTime");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Note;
    QString m_User;
    // -1 when built by the default constructor and never set.
    qint64 m_ModTime = -1;
    bool m_UseOldTime = false;
};
