#pragma once
// What the page suites share: the application's admin connection logged in
// as "ann" on a running test vault, the texts of the message boxes shown, and
// the admin requests the vault received in the order they were opened.

#include "app/AppFixture.h"
#include "testvault/TestVaultAdminRecords.h"

#include <algorithm>

// A custom-property definition as a test seeds it into the vault.
inline TestVaultCustPropDef CustPropDef(const QString& name, qint32 system, qint32 type = 0, qint32 required = 0,
                                        const QStringList& values = {})
{
    TestVaultCustPropDef d;
    d.Name = name;
    d.System = system;
    d.Type = type;
    d.Required = required;
    d.StringArray = values;
    return d;
}

class PageTestBase : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
        app.m_strAdminUser = QStringLiteral("ann");
    }

    QStringList askedTexts() const
    {
        QStringList texts;
        for (const MessageBoxRequest& request : asked)
            texts.append(request.text);
        return texts;
    }
    static QString str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }

    // The request codes of the admin connection records, from the n-th on,
    // in the order the connections were opened rather than the order they
    // ended. The caller waits for the connections it expects first.
    QList<int> recordedAdminRequests(int from = 0) const
    {
        QList<TestVaultRecord> records = m_server.Connections(TestVaultServer::Port::Admin);
        std::sort(records.begin(), records.end(),
                  [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
        QList<int> codes;
        for (int i = from; i < records.size(); ++i)
            codes.append(records[i].Header.Request);
        return codes;
    }
};
