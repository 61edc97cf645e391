#pragma once
// What the page and dialog suites share: the texts of the message boxes
// shown, resource strings, a grid column's values, a modal dialog run with a
// script; with a vault, the application's admin connection logged in as
// "ann" on a running test vault and the admin requests the vault received in
// the order they were opened.

#include "app/AppFixture.h"
#include "app/controls/CGridWnd.h"
#include "platform/ui/CDialog.h"
#include "testvault/TestVaultAdminRecords.h"

#include <algorithm>
#include <functional>

// A custom-property definition as a test seeds it into the vault.
inline TestVaultCustPropDef CustPropDef(const QString& name, qint32 system, qint32 type = 0,
                                        qint32 required = 0, const QStringList& values = {})
{
    TestVaultCustPropDef d;
    d.Name = name;
    d.System = system;
    d.Type = type;
    d.Required = required;
    d.StringArray = values;
    return d;
}

template <class Base> class PageTestHelpers : public Base
{
protected:
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const MessageBoxRequest& request : this->asked)
            texts.append(request.text);
        return texts;
    }
    static QString str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }
    // The server-error box's text for a reply code and a context.
    static QString serverError(int code, const QString& context)
    {
        QString text = str(134).arg(code);
        if (const unsigned int id = CKestServerAdminApp::ReplyCodeStringId(code))
            text += str(id);
        return text + context;
    }
    // The values of a grid's column, rows 1 to the last.
    static QStringList gridColumn(const CGridWnd* grid, ROWCOL col)
    {
        QStringList values;
        for (ROWCOL row = 1; row <= grid->GetRowCount(); ++row)
            values << grid->GetValueRowCol(row, col);
        return values;
    }
    // Runs the dialog modally with `act` once it is up; a dialog still open
    // afterwards is cancelled. The dialog's result.
    int runModal(CDialog& dialog, std::function<void()> act)
    {
        m_modal.whenUp(dialog, [&dialog, act = std::move(act)] {
            act();
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
        const int result = dialog.DoModal();
        m_modal.forget(dialog);
        return result;
    }

    using Base::m_modal;
};

// The dialog suites that need no vault.
using DialogTestBase = PageTestHelpers<AppTest>;

class PageTestBase : public PageTestHelpers<VaultAppTest>
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
        app.m_strAdminUser = QStringLiteral("ann");
    }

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

    // Forgets the admin requests so far, once their connections have ended.
    void clearRequests()
    {
        waitForRequests();
        m_server.ClearConnections();
        m_baseline = m_server.Accepted(TestVaultServer::Port::Admin);
    }
    // The admin requests since the last clearing, once they have ended.
    QList<int> requests()
    {
        waitForRequests();
        return recordedAdminRequests();
    }

private:
    void waitForRequests()
    {
        const int count = m_server.Accepted(TestVaultServer::Port::Admin) - m_baseline;
        m_server.WaitForConnections(TestVaultServer::Port::Admin, count);
    }
    int m_baseline = 0;
};
