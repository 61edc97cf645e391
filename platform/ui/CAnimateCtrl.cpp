#include "platform/ui/CAnimateCtrl.h"

#include "platform/GifMeasure.h"
#include "platform/ResourceSet.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QLabel>
#include <QMovie>

namespace {

// The clip's bytes, read whole: from the compiled set, or from a language
// folder on disk, where only a regular file is read. Empty when it cannot
// be read or is larger than any clip of a wait window.
QByteArray ReadClip(const QString& path)
{
    QFile file;
    bool opened = false;
    if (path.startsWith(QLatin1Char(':'))) {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    } else {
        opened = OpenUserFile(file, path);
    }
    if (!opened || file.size() > CAnimateCtrl::kMaxClipBytes)
        return QByteArray();
    QByteArray bytes = file.read(CAnimateCtrl::kMaxClipBytes + 1);
    return bytes.size() <= CAnimateCtrl::kMaxClipBytes ? bytes : QByteArray();
}

} // namespace

CAnimateCtrl::~CAnimateCtrl()
{
    Close();
}

void CAnimateCtrl::Attach(QLabel* label)
{
    Close();
    m_label = label;
}

bool CAnimateCtrl::Open(unsigned int id)
{
    Close();
    const QString path = ResourceSet::Find(QStringLiteral("animations"), QStringLiteral("%1.gif").arg(id));
    if (path.isEmpty() || !m_label)
        return false;
    // A clip that would cost more to play than any wait window's is taken
    // for a missing one, judged before a frame of it is decoded.
    const QByteArray bytes = ReadClip(path);
    GifMeasure measure;
    if (bytes.isEmpty() || !MeasureGif(bytes, measure) || measure.pixels > kMaxClipPixels)
        return false;
    auto* movie = new QMovie;
    auto* source = new QBuffer(movie);
    source->setData(bytes);
    movie->setFormat("gif");
    movie->setDevice(source);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    m_movie = movie;
    m_label->setMovie(m_movie);
    return true;
}

bool CAnimateCtrl::Play()
{
    if (!m_movie)
        return false;
    m_movie->start();
    return true;
}

void CAnimateCtrl::Stop()
{
    if (m_movie)
        m_movie->stop();
}

bool CAnimateCtrl::IsPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void CAnimateCtrl::Close()
{
    if (!m_movie)
        return;
    m_movie->stop();
    if (m_label && m_label->movie() == m_movie)
        m_label->setMovie(nullptr);
    delete m_movie;
    m_movie = nullptr;
}
