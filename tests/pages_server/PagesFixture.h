#pragma once
// The pages' suites: the application logged in as "ann" on a running test
// vault, both connections pointed at it, and a way to answer the modal
// dialogs a page opens.

#include "app/Screenshot.h"
#include "platform/ui/CDialog.h"
#include "support/PageFixture.h"
#include "testvault/TestVaultSeed.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

class PagesTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        app.m_strAdminPassword = QStringLiteral("pw");
        app.m_bLoggedIn = true;
        ASSERT_TRUE(app.m_menu131.LoadMenu(131));
        ASSERT_TRUE(app.m_menu161.LoadMenu(161));
    }
    // The demo vault, logged in as its administrator.
    void seedDemoVaultAsAdmin()
    {
        TestVaultSeed::Demo(m_server.State());
        app.m_adminConnection.SetUserName(QStringLiteral("admin"));
        app.m_adminConnection.SetPassword(QStringLiteral("admin"));
        app.m_strAdminUser = QStringLiteral("admin");
    }
    // The next modal dialog a page opens is handed to the script, which
    // fills it and ends it (IDOK through its OnOK, or IDCANCEL).
    void answerNextDialog(std::function<void(CDialog*)> script)
    {
        m_modal.answerNext<CDialog>(std::move(script));
    }

    static void setText(CDialog* dialog, int id, const QString& text)
    {
        auto* edit = dialog->GetDlgItemAs<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
    static void chooseText(CDialog* dialog, int id, const QString& text)
    {
        auto* combo = dialog->GetDlgItemAs<QComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->setCurrentIndex(combo->findText(text));
    }

    using PageTestBase::str;
    static QString str(unsigned int id, const QString& arg)
    {
        return CKestServerAdminApp::LoadString(id).arg(arg);
    }
};
