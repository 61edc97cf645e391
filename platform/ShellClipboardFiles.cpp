#include "platform/ShellClipboardFiles.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

QStringList ShellFilesFromMimeData(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // A remote URL or one with a query is no file of this computer.
        if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment())
            continue;
        // A file of another host is no path here.
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.isEmpty() && !path.contains(QChar(0)))
            paths << path;
    }
    return paths;
}

QMimeData* ShellMimeDataFromFiles(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}
