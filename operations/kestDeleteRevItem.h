#pragma once
// The documents and revisions of a project's revision data, as the delete
// and restore lists show them. A document owns neither its revisions nor
// itself: kestDeleteRev frees both together.

#include "platform/CObject.h"

#include <QList>
#include <QString>

class kestDeleteRevItem;

class kestDeleteDocItem : public CObject
{
public:
    // The first text names the document in the delete and restore requests;
    // the other three are shown as the server sends them.
    QString m_Text1;
    QString m_Text2;
    QString m_Text3;
    QString m_Text4;
    QList<kestDeleteRevItem*> m_Revisions;
};

class kestDeleteRevItem : public CObject
{
public:
    enum State : qint32
    {
        // The state word was none of the three: neither list offers it.
        stateUnknown = -1,
        stateActive = 0,
        stateRestorable = 1,
        stateArchived = 2,
    };

    QString m_Name;
    // 1, 2 or 3: the level in the revision scheme; 0 until set.
    qint32 m_Type = 0;
    // Positions counted from the end of the document's list, per level and,
    // for the lower levels, per group; -1 when the level is not the type's.
    qint32 m_PrimaryPos = -1;
    qint32 m_SecondaryPos = -1;
    qint32 m_TertiaryPos = -1;
    // The group of higher-level revisions a type 2 or 3 revision belongs to,
    // counted from the end.
    qint32 m_Group = -1;
    // Seconds since 1970 UTC.
    qint64 m_Time = 0;
    qint32 m_State = stateUnknown;
    bool m_Selected = false;
    bool m_Checked = false;
    QString m_StateText;
    QString m_DateText;
    kestDeleteDocItem* m_pDoc = nullptr;
};
