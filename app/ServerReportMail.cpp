#include "app/ServerReportMail.h"

namespace {

ServerReportSender& installedSender()
{
    static ServerReportSender sender;
    return sender;
}

} // namespace

QString GetServerReportRecipient()
{
    return QStringLiteral("server-reports@morvane.example");
}

QString GetServerReportSubject()
{
    return QStringLiteral("Morvane Server performance email created from generated event log file");
}

bool SendServerReportMail(const QString& recipient, const QString& text)
{
    const ServerReportSender& sender = installedSender();
    return sender ? sender(recipient, text) : false;
}

ServerReportSender SetServerReportSender(ServerReportSender sender)
{
    ServerReportSender before = std::move(installedSender());
    installedSender() = std::move(sender);
    return before;
}
