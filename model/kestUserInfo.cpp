/*
 * Moves one user's seven texts and admin flag to and from an XMLStore under fixed names. Write and
 * Read each return 1 after handling every value, or 0 at once when the store runs the other way.
 */
#include "model/kestUserInfo.h"

#include "protocol/XMLStore.h"

// Called by the constructor, so a new user starts empty, and usable to reset one object before it
// takes another user.
void kestUserInfo::Clear()
{
    m_UserName.clear();
    m_DisplayName.clear();
    m_Email.clear();
    m_Comment.clear();
    m_Password.clear();
    m_CustomPropertyString.clear();
    m_CustomPropertyFilter.clear();
    m_IsAdmin = false;
}

int kestUserInfo::Write(XMLStore& store) const
{
    // Nothing reaches a store that is reading, and the 0 tells the caller so.
    if (!store.IsWriting())
        return 0;
    store.WriteString("UserName", m_UserName);
    store.WriteString("DisplayName", m_DisplayName);
    store.WriteString("Email", m_Email);
    store.WriteString("Comment", m_Comment);
    store.WriteString("Password", m_Password);
    store.WriteString("CustomPropertyString", m_CustomPropertyString);
    store.WriteString("CustomPropertyFilter", m_CustomPropertyFilter);
    store.WriteBool("IsAdmin", m_IsAdmin);
    return 1;
}

int kestUserInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // These names match Write's one for one, so a written user reads back whole. A name changed in
    // one must change in the other.
    m_UserName = store.ReadString("UserName");
    m_DisplayName = store.ReadString("DisplayName");
    m_Email = store.ReadString("Email");
    m_Comment = store.ReadString("Comment");
    m_Password = store.ReadString("Password");
    m_CustomPropertyString = store.ReadString("CustomPropertyString");
    m_CustomPropertyFilter = store.ReadString("CustomPropertyFilter");
    m_IsAdmin = store.ReadBool("IsAdmin");
    return 1;
}
