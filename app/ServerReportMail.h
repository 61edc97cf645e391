#pragma once
// Forwarding the server's report to the maker by e-mail: the report text is
// the note of a message to the maker's address, handed to the desktop's mail
// client, which shows it before anything is sent.

#include <QString>

#include <functional>

// The maker's address the report goes to: the per-user setting
// "Server Report Recipient" under the product's Defaults key, else the
// built-in address.
QString GetServerReportRecipient();
QString DefaultServerReportRecipient();
// The subject every report carries.
QString GetServerReportSubject();

// True when the mail client took the message.
bool SendServerReportMail(const QString& recipient, const QString& text);

using ServerReportSender = std::function<bool(const QString& recipient, const QString& text)>;
// Installs a sender in place of the mail client (empty: the mail client
// again) and returns the one before.
ServerReportSender SetServerReportSender(ServerReportSender sender);
