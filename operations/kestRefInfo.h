#pragma once
// What the bulk load's Add learned about one file, from the vault and from
// the file itself; one per grid row, owned by the row's record.

#include "platform/CObject.h"

#include <QString>
#include <QStringList>

class kestRefInfo : public CObject
{
public:
    static const CRuntimeClass classkestRefInfo;
    const CRuntimeClass* GetRuntimeClass() const override { return &classkestRefInfo; }

    kestRefInfo() = default;
    ~kestRefInfo() override = default;

    // The flag word: SetFlags answers the mask, TestFlags the word's bits of
    // the mask, ClearFlags the mask's complement.
    quint32 SetFlags(quint32 mask)
    {
        m_nFlags |= mask;
        return mask;
    }
    quint32 TestFlags(quint32 mask) const { return m_nFlags & mask; }
    quint32 ClearFlags(quint32 mask)
    {
        m_nFlags &= ~mask;
        return ~mask;
    }

    // The vault has no document of this name yet.
    bool m_bNewDocument = false;
    // The file's status cannot be read: it is gone or out of reach.
    bool m_bMissing = false;
    // Reached as a reference only: it gets no row of its own and is checked
    // in as an external reference of the document that uses it.
    bool m_bExternal = false;
    // 0 no library part, 1 toolbox part, 2 part of another standard library.
    int m_nLibraryKind = 0;
    // What the revision column shows: the vault's default revision, the
    // computed one, or "Not Revision Managed".
    QString m_strDefaultRevision;
    // The vault's current revision (the default one for a new document).
    QString m_strRevision;
    QString m_strPath;
    // One value per vault property name, in the bulk load's name order.
    QStringList m_values;
    // Taken for new documents only; -1 while unknown.
    qint64 m_nCreationTime = -1;
    bool m_bRevisionManaged = true;

private:
    quint32 m_nFlags = 0;
};
