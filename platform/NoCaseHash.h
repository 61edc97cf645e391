#pragma once
// The hash of a text as QString::compare(..., Qt::CaseInsensitive) sees it
// (texts that compare equal hash alike) and that comparison itself, for hash
// tables that must find what a scan without case would find; a pair of texts
// is compared field by field.

#include <QString>
#include <QStringView>

#include <utility>

struct kestNoCaseHash
{
    static size_t HashOf(QStringView text, size_t seed = 0);
    size_t operator()(const QString& text) const { return HashOf(text); }
    size_t operator()(const std::pair<QString, QString>& pair) const
    {
        return HashOf(pair.second, HashOf(pair.first) * 31 + 1);
    }
};

struct kestNoCaseEqual
{
    bool operator()(const QString& a, const QString& b) const
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
    bool operator()(const std::pair<QString, QString>& a, const std::pair<QString, QString>& b) const
    {
        return (*this)(a.first, b.first) && (*this)(a.second, b.second);
    }
};
