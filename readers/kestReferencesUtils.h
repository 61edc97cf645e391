#pragma once
// The base of the reference readers of CAD documents and drawings: the path
// of the document whose references are asked for.

#include <QString>

class kestReferencesUtils
{
public:
    explicit kestReferencesUtils(const QString& path) : m_strFilePath(path) {}
    virtual ~kestReferencesUtils() = default;
    QString GetFilePath() const { return m_strFilePath; }

private:
    QString m_strFilePath;
};
