#include "pages/projects/kestInfoHash.h"

kestInfoHash::~kestInfoHash()
{
    ClearAll();
}

void kestInfoHash::AddName(const QString& name)
{
    m_saved.insert(name.toLower(), name);
}

void kestInfoHash::RemoveName(const QString& name)
{
    m_working.remove(name.toLower());
}

void kestInfoHash::ClearAll()
{
    m_saved.clear();
    m_working.clear();
}

void kestInfoHash::GetNames(QStringList& names) const
{
    for (auto it = m_working.cbegin(); it != m_working.cend(); ++it)
        names.append(it.value());
}

void kestInfoHash::ResetNames()
{
    m_working = m_saved;
}
