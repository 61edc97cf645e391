#include "platform/ui/CAnimateCtrl.h"

#include "platform/ResourceSet.h"

#include <QLabel>
#include <QMovie>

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
    auto* movie = new QMovie(path);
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
