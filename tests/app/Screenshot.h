#pragma once
// Pictures of windows for a person to look at: each is drawn offscreen and
// kept as <build>/artefacts/<name>.png. Nothing compares them.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline QString ArtefactFolder()
{
    return QDir::cleanPath(QStringLiteral(KEST_BIN_DIR "/../artefacts"));
}

// The saved file's path, or empty when the picture could not be saved.
inline QString SaveScreenshot(const QPixmap& picture, const QString& name)
{
    if (picture.isNull() || !QDir().mkpath(ArtefactFolder()))
        return QString();
    const QString path = ArtefactFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    return picture.save(path, "PNG") ? path : QString();
}

inline QString SaveScreenshot(QWidget* window, const QString& name)
{
    return window ? SaveScreenshot(window->grab(), name) : QString();
}
