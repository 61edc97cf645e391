#pragma once
// Asks for the full vault path of a document. The projects the caller cannot
// see travel behind their own count, one string each.

#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestGetDocFullPath : public kestRequestInfo
{
public:
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetHiddenProjects(const QStringList& projects) { m_hiddenProjects = projects; }
    int GetHiddenProjects(QStringList& projects) const
    {
        projects = m_hiddenProjects;
        return int(projects.size());
    }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 131; }

    // "Doc", "proj_count", then one "hidden_project" per project.
    int Write(XMLStore& store) const override;
    // Empties the list and appends what arrives.
    int Read(XMLStore& store) override;

private:
    QString m_Doc;
    QStringList m_hiddenProjects;
};
