#pragma once
// The pages' suites: the application logged in as "ann" on a running test
// vault, both connections pointed at it, and a way to answer the modal
// dialogs a page opens.

#include "app/Screenshot.h"
#include "platform/ui/CDialog.h"
#include "support/PageFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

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
    void TearDown() override
    {
        const bool allAnswered = m_modalScripts->isEmpty();
        m_modalScripts->clear();
        EXPECT_TRUE(allAnswered) << "a dialog the test expected was never opened";
        PageTestBase::TearDown();
    }

    // The next modal dialog a page opens is handed to the script, which
    // fills it and ends it (IDOK through its OnOK, or IDCANCEL).
    void answerNextDialog(std::function<void(CDialog*)> script)
    {
        m_modalScripts->append(std::move(script));
        armModalScript(m_modalScripts, 0);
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

private:
    using Scripts = QList<std::function<void(CDialog*)>>;
    // The scripts are shared with the timers, so a timer that outlives its
    // test finds them emptied instead of a dead fixture.
    static void armModalScript(const std::shared_ptr<Scripts>& scripts, int tries)
    {
        QTimer::singleShot(tries ? 5 : 0, [scripts, tries] {
            if (scripts->isEmpty())
                return;
            auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (tries < 400)
                    armModalScript(scripts, tries + 1);
                return;
            }
            auto script = scripts->takeFirst();
            script(dialog);
            if (dialog->isVisible())
                dialog->EndDialog(2);
            if (!scripts->isEmpty())
                armModalScript(scripts, 0);
        });
    }

    std::shared_ptr<Scripts> m_modalScripts = std::make_shared<Scripts>();
};
