#pragma once
// The server pages beside a running test vault: the application is logged in
// as "ann", pages are built offscreen and driven by control id, and the
// vault's connection records show what was asked of it.

#include "app/Screenshot.h"
#include "platform/ui/CPropertyPage.h"
#include "support/PageFixture.h"

#include <QAbstractButton>

#include <functional>
#include <memory>

class ServerPagesTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
    }

    // A page built and made active, as the sheet does when it shows it.
    template <class Page> std::unique_ptr<Page> open()
    {
        auto page = std::make_unique<Page>();
        EXPECT_TRUE(page->Create());
        page->OnSetActive();
        return page;
    }

    static void click(CDialog& window, int id)
    {
        auto* button = window.GetDlgItemAs<QAbstractButton>(id);
        ASSERT_TRUE(button) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    static bool checked(const CDialog& window, int id)
    {
        const auto* button = window.GetDlgItemAs<QAbstractButton>(id);
        return button && button->isChecked();
    }
    static bool enabled(const CDialog& window, int id)
    {
        const QWidget* item = window.GetDlgItem(id);
        return item && item->isEnabled();
    }

    // The admin requests the vault received, in order, from the n-th on.
    QList<int> adminRequests(int from = 0) const
    {
        const int accepted = m_server.Accepted(TestVaultServer::Port::Admin);
        m_server.WaitForConnections(TestVaultServer::Port::Admin, accepted);
        return recordedAdminRequests(from);
    }
    int adminCount() const { return m_server.Accepted(TestVaultServer::Port::Admin); }

    // Runs action on the next modal dialog once it is up (the dialog's own
    // loop); a dialog it leaves open is cancelled.
    void whenModal(std::function<void(QWidget*)> action)
    {
        m_modal.answerNext([action = std::move(action)](QDialog* dialog) { action(dialog); });
    }

    bool wasAsked(unsigned int stringId) const
    {
        const QString wanted = CKestServerAdminApp::LoadString(stringId).section(QStringLiteral("%1"), 0, 0);
        for (const MessageBoxRequest& request : asked)
            if (request.text.contains(wanted))
                return true;
        return false;
    }
};
