/*
 * A request body under code 128 of four strings, Doc, Rev, User and AssDocExt. Write and Read go
 * through them in the same order, so a body written by one side reads back key by key on the
 * other.
 */
#pragma once
// Replaces the associated file (by extension) of a revision after its upload.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestReplaceAssociatedFileInfo : public kestRequestInfo
{
public:
    kestReplaceAssociatedFileInfo() = default;
    kestReplaceAssociatedFileInfo(const QString& doc, const QString& rev, const QString& user,
                                  const QString& assDocExt)
        : m_Doc(doc), m_Rev(rev), m_User(user), m_AssDocExt(assDocExt)
    {
    }

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }
    void SetUser(const QString& user) { m_User = user; }
    QString GetUser() const { return m_User; }
    void SetAssDocExt(const QString& assDocExt) { m_AssDocExt = assDocExt; }
    QString GetAssDocExt() const { return m_AssDocExt; }

    // User is not checked: an empty user still passes, while an empty document, revision or
    // extension makes the request invalid.
    int IsValid() const override { return !m_Doc.isEmpty() && !m_Rev.isEmpty() && !m_AssDocExt.isEmpty(); }
    int GetRequestCode() const override { return 128; }

    int Write(XMLStore& store) const override
    {
        // Returns 0 without touching the store when it is reading, so a misdirected call leaves
        // the store unchanged.
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        store.WriteString("User", m_User);
        store.WriteString("AssDocExt", m_AssDocExt);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // Read takes the keys in the order Write emits them; changing one side's order without the
        // other would pair values with the wrong keys.
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        m_User = store.ReadString("User");
        m_AssDocExt = store.ReadString("AssDocExt");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_User;
    QString m_AssDocExt;
};
