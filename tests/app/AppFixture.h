#pragma once
// Shared set-up of the application suites: a private registry, the English
// resource sets from the build's program folder, scripted message boxes and
// one application object.

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "platform/ResourceSet.h"
#include "support/ModalDialogs.h"
#include "support/TempStateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A toolbox data folder under root: its three standards with a sample part each.
inline QString MakeToolboxDataFolder(const QString& root)
{
    const QString toolbox = root + QStringLiteral("/Toolbox");
    for (const auto& [standard, part] : {std::pair{"ansi inch", "instrument ball bearing_ai.tvrprt"},
                                         {"din", "socket countersunk head screw_din.tvrprt"},
                                         {"ansi metric", "hex bolt_am.tvrprt"}}) {
        const QString folder = toolbox + "/Data/" + standard + "/bearings";
        QDir().mkpath(folder);
        QFile(folder + "/" + part).open(QIODevice::WriteOnly);
    }
    return toolbox;
}

inline QString EnglishResourceFolder()
{
    return QStringLiteral(KEST_BIN_DIR "/lang/english");
}

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("KEST_REGISTRY_USER", m_dir.filePath(QStringLiteral("user.json")).toUtf8());
        qputenv("KEST_REGISTRY_MACHINE", m_dir.filePath(QStringLiteral("machine.json")).toUtf8());
        ASSERT_TRUE(LoadMainResourceLibrary(EnglishResourceFolder()));
        m_previousBox = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            asked.append(request);
            return answers.isEmpty() ? DefaultMessageBoxAnswer(request.type) : answers.takeFirst();
        });
        SetKestApp(&app);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_modal.unanswered(), 0) << "a dialog the test scripted was never shown";
        SetMessageBoxHandler(m_previousBox);
        SetKestApp(nullptr);
    }

    void putText(const QString& key, const QString& name, const QString& text)
    {
        ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, key), ERROR_SUCCESS);
        ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, key, name, RegValue::String(text)), ERROR_SUCCESS);
    }
    QString text(const QString& key, const QString& name)
    {
        RegValue value;
        if (RegistryStore::QueryValue(RegHive::CurrentUser, key, name, &value) != ERROR_SUCCESS)
            return QStringLiteral("<missing>");
        return value.ToString();
    }

    QTemporaryDir m_dir;
    // The start-up tells of the writes in place this folder notes.
    TempStateFolder m_state;
    CKestServerAdminApp app;
    QList<int> answers;
    QList<MessageBoxRequest> asked;
    // The dialogs the test runs modally, answered by script.
    ModalDialogs m_modal;

private:
    MessageBoxHandler m_previousBox;
};

#include "protocol/RegistrySettings.h"
#include "testvault/TestVaultServer.h"

// The application beside a running test vault whose administrator is "ann" (password "pw").
class VaultAppTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        m_server.State().SetAdminUsers(QString(), {"ann"});
    }

    // This computer's settings name the vault's ports and make it the
    // default server, as for a program started against it.
    void pointSettingsAtVault()
    {
        for (const auto& [name, port] : {std::pair{"Request Port", m_server.RequestPort()},
                                         std::pair{"Data Port", m_server.DataPort()},
                                         std::pair{"Admin Port", m_server.AdminPort()}}) {
            ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, ClientKeyPath()), ERROR_SUCCESS);
            ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, ClientKeyPath(), name, RegValue::Dword(port)),
                      ERROR_SUCCESS);
        }
        app.SetDefaultAdminVault("127.0.0.1");
    }

    TestVaultServer m_server;
};
