#pragma once
// Forwarding the server's report to the maker by e-mail. No mail is sent
// yet: the sender that hands the report to the desktop mail client is still
// to come, so SendServerReportMail only passes the report to a sender that a
// caller installed and otherwise drops it.

#include <QString>

#include <functional>

// The maker's address the report goes to.
QString GetServerReportRecipient();
// The subject every report carries.
QString GetServerReportSubject();

// True when the report was handed on.
bool SendServerReportMail(const QString& recipient, const QString& text);

using ServerReportSender = std::function<bool(const QString& recipient, const QString& text)>;
// Installs the sender and returns the one before (empty: none).
ServerReportSender SetServerReportSender(ServerReportSender sender);
