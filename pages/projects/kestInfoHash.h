#pragma once
// Two maps of names, keyed by the lower-case form of a name and holding the
// name in its own case: the saved names, and a working copy that callers
// take names out of and reset from the saved ones.

#include <QHash>
#include <QString>
#include <QStringList>

class kestInfoHash
{
public:
    kestInfoHash() = default;
    virtual ~kestInfoHash();

    // Into the saved map; a name differing only in case replaces the earlier one.
    void AddName(const QString& name);
    // Out of the working map.
    void RemoveName(const QString& name);
    void ClearAll();
    // Appends the working map's names to the list.
    void GetNames(QStringList& names) const;
    // The working map becomes a copy of the saved one.
    void ResetNames();

private:
    QHash<QString, QString> m_saved;
    QHash<QString, QString> m_working;
};
