// The client update offered when the server finds this program too old.
// Until the about dialog that makes the offer exists, nothing is offered:
// the request is noted and the program goes on as if it had been declined.
#include "app/CKestServerAdminApp.h"

#include "platform/DebugOutput.h"

int CKestServerAdminApp::RunClientUpdate(int openForUpdate, const QString& server, int updateKind)
{
    m_nUpdateMode = updateKind;
    OutputDebugString(QStringLiteral("Client update asked for: kind %1, server %2, from %3; not offered.\r\n")
                          .arg(updateKind)
                          .arg(server)
                          .arg(openForUpdate ? QStringLiteral("start-up") : QStringLiteral("login")));
    return 1;
}
