#include "app/urlAccessor_c.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

namespace {

// How often an unanswered worker looks whether its caller gave up.
constexpr int kAbandonSliceMs = 20;

bool someInterfaceIsUp()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        if (interface.flags().testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

// What the caller and its worker share; the worker may still hold it a
// moment after the caller has stopped waiting.
struct Check
{
    QUrl url;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> reached{false};
};

void openAddress(Check& check)
{
    QNetworkAccessManager manager;
    // The desktop's proxy, as a browser would use it; this computer's own
    // addresses are reached directly.
    const QHostAddress host(check.url.host());
    if (check.url.host() == QLatin1String("localhost") || host.isLoopback())
        manager.setProxy(QNetworkProxy::NoProxy);
    else
        manager.setProxy(QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(check.url)).value(0));
    QNetworkRequest request(check.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(urlAccessor_c::kAgentName));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The page itself is not wanted: the first answer settles the check.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (check.abandoned.load())
            loop.quit();
    });
    watch.start(kAbandonSliceMs);
    if (!reply->isFinished())
        loop.exec();
    // Any status line is an answer, whatever the page says.
    check.reached = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->abort();
    delete reply;
}

} // namespace

QString urlAccessor_c::WebHelpAddress()
{
    return QStringLiteral("https://help.tavrin.example/");
}

QString urlAccessor_c::CanonicalAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

bool urlAccessor_c::IsReachable(const QString& address, int waitMs) const
{
    const QString canonical = CanonicalAddress(address);
    if (canonical.isEmpty() || !someInterfaceIsUp())
        return false;
    auto check = std::make_shared<Check>();
    check->url = QUrl(canonical);
    std::unique_ptr<QThread> worker(QThread::create([check] { openAddress(*check); }));
    worker->start();
    if (!worker->wait(QDeadlineTimer(waitMs))) {
        // Too late: the answer no longer counts, and the worker stops at its
        // next look instead of being left running.
        check->abandoned = true;
        worker->wait();
        return false;
    }
    return check->reached.load();
}
