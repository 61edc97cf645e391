/*
 * Builds the report mail's recipient and subject, and sends the mail. If a sender has been
 * installed with SetServerReportSender, that sender does the sending; otherwise a MAPI mailer is
 * loaded for this one send and unloaded afterwards.
 */
#include "app/ServerReportMail.h"

#include "app/CKestServerAdminApp.h"
#include "app/CSimpleMapiMailer.h"
#include "platform/RegistryStore.h"

namespace {

ServerReportSender& installedSender()
{
    // One function-local sender, shared by SendServerReportMail and SetServerReportSender; it
    // starts out empty.
    static ServerReportSender sender;
    return sender;
}

} // namespace

QString DefaultServerReportRecipient()
{
    return QStringLiteral("server-reports@morvane.example");
}

QString GetServerReportRecipient()
{
    RegValue value;
    // The stored value is used only when the query succeeds, the type is REG_SZ and the text is
    // non-empty; anything else falls back to the built-in address.
    if (RegistryStore::QueryValue(RegHive::CurrentUser, CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults"),
                                  QStringLiteral("Server Report Recipient"), &value) == ERROR_SUCCESS &&
        value.type == REG_SZ && !value.ToString().isEmpty())
        return value.ToString();
    return DefaultServerReportRecipient();
}

QString GetServerReportSubject()
{
    return QStringLiteral("Morvane Server performance email created from generated event log file");
}

bool SendServerReportMail(const QString& recipient, const QString& text)
{
    // A non-empty installed sender does the whole send, and the mailer is never loaded.
    if (const ServerReportSender& sender = installedSender())
        return sender(recipient, text);
    CSimpleMapiMailer mailer;
    if (mailer.Load() != MAILER_SUCCESS)
        return false;
    // Starting at MAPI_E_FAILURE means that a send which leaves result unset counts as failed.
    unsigned long result = MAPI_E_FAILURE;
    mailer.SendMail(2, recipient, GetServerReportSubject(), text, &result);
    mailer.Unload();
    return result == MAPI_SUCCESS_RESULT;
}

ServerReportSender SetServerReportSender(ServerReportSender sender)
{
    // Moving out first hands back the old sender; the slot is then filled with the new one, which
    // may be empty to bring back the mailer path.
    ServerReportSender before = std::move(installedSender());
    installedSender() = std::move(sender);
    return before;
}
