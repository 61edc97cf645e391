// Every window with a Help button opens a help page the build ships. The
// dialogs that can stand alone are built from their templates and their Help
// button is pressed; the pages and the large operation dialogs pass their
// template id, whose page is checked. A template with a Help button that the
// table does not name fails the test, so no new one can show nothing.

#include "app/AppFixture.h"

#include "app/kestHelpOpener.h"
#include "app/RecordingHelpOpener.h"
#include "app/kestLoginDialog.h"
#include "operations/kestCleanupTBDocListDialog.h"
#include "pages/projects/kestCopySettingsDialog.h"
#include "pages/projects/kestCreateProject.h"
#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestAddGroupDialog.h"
#include "pages/server/kestAddPropertyDialog.h"
#include "pages/server/kestAddStatusDialog.h"
#include "pages/server/kestAddUserDialog.h"
#include "pages/server/kestChgFolderDialog.h"
#include "pages/server/kestChgGroupName.h"
#include "pages/server/kestChgPropertyDialog.h"
#include "pages/server/kestChgUserName.h"
#include "pages/server/kestChgUserPassword.h"
#include "pages/server/kestRepairVaultDialog.h"
#include "platform/ResourceSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

namespace {

// The controls of the template, without what the dialog does when it opens
// (a dialog may read from the server then).
template <class Dialog> class Bare : public Dialog
{
public:
    using Dialog::Dialog;
    using CDialog::LoadTemplate;
};

template <class Dialog> std::unique_ptr<CDialog> bare()
{
    auto dialog = std::make_unique<Bare<Dialog>>(nullptr);
    EXPECT_TRUE(dialog->LoadTemplate());
    return dialog;
}

bool isHelpText(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed() == QLatin1String("Help");
}

// The templates of the English set that carry a Help button.
QSet<unsigned> templatesWithHelpButton()
{
    QSet<unsigned> found;
    const QString any = ResourceSet::Find(QStringLiteral("dialogs"), QStringLiteral("714.ui"));
    const QFileInfoList templates = QDir(QFileInfo(any).absolutePath()).entryInfoList({QStringLiteral("*.ui")});
    for (const QFileInfo& info : templates) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QStringList widgets;
        bool inText = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("widget"))
                widgets.append(xml.attributes().value(QLatin1String("class")).toString());
            else if (xml.isEndElement() && xml.name() == QLatin1String("widget") && !widgets.isEmpty())
                widgets.removeLast();
            else if (xml.isStartElement() && xml.name() == QLatin1String("property"))
                inText = xml.attributes().value(QLatin1String("name")) == QLatin1String("text");
            else if (xml.isStartElement() && xml.name() == QLatin1String("string") && inText &&
                     !widgets.isEmpty() && widgets.last() == QLatin1String("QPushButton") &&
                     isHelpText(xml.readElementText()))
                found.insert(info.baseName().toUInt());
        }
    }
    return found;
}

} // namespace

class HelpButtonsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app.SetHelpOpener(&opener);
        app.m_bUseWebHelp = 0;
        app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    }

    RecordingHelpOpener opener;
};

TEST_F(HelpButtonsTest, EveryHelpButtonOpensAShippedPage)
{
    struct Case
    {
        unsigned templateId;
        // Null: the window passes its template id, checked without building it.
        std::function<std::unique_ptr<CDialog>()> make;
    };
    const Case cases[] = {
        {253, bare<kestCleanupTBDocListDialog>},
        {254, bare<kestRepairVaultDialog>},
        {701, bare<kestAddFolderDialog>},
        {702, bare<kestAddGroupDialog>},
        {703, bare<kestAddPropertyDialog>},
        {704, bare<kestAddStatusDialog>},
        {705, bare<kestAddUserDialog>},
        {706, bare<kestChgFolderDialog>},
        {707, bare<kestChgGroupName>},
        {708, bare<kestChgPropertyDialog>},
        {709, bare<kestChgUserName>},
        {710, bare<kestChgUserPassword>},
        {711, bare<kestCopySettingsDialog>},
        {712, bare<kestCreateProject>},
        {714, bare<kestLoginDialog>},
        // Title block options and attributes, bulk load, map properties, copy
        // project, select and replace, copy permissions, delete revisions.
        {129, nullptr}, {133, nullptr}, {139, nullptr}, {141, nullptr}, {162, nullptr}, {166, nullptr},
        {171, nullptr}, {726, nullptr},
        // The pages of the sheet (and the add-in page, built but not shown).
        {173, nullptr}, {716, nullptr}, {717, nullptr}, {718, nullptr}, {719, nullptr}, {720, nullptr},
        {721, nullptr}, {722, nullptr}, {723, nullptr}, {727, nullptr}, {728, nullptr},
    };
    QSet<unsigned> named;
    for (const Case& c : cases) {
        named.insert(c.templateId);
        opener.run.clear();
        if (c.make) {
            const std::unique_ptr<CDialog> dialog = c.make();
            QPushButton* help = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                help = isHelpText(button->text()) ? button : help;
            ASSERT_NE(help, nullptr) << c.templateId;
            help->click();
        } else {
            app.ShowHelp(int(c.templateId));
        }
        ASSERT_EQ(opener.run.size(), 1) << c.templateId << ": Help did nothing";
        const QString page = opener.run[0].url.toLocalFile();
        EXPECT_TRUE(QFileInfo(page).isFile()) << c.templateId << " " << page.toStdString();
    }
    const QSet<unsigned> withButton = templatesWithHelpButton();
    EXPECT_GE(withButton.size(), 30);
    for (unsigned id : withButton)
        EXPECT_TRUE(named.contains(id)) << "template " << id << " has a Help button the table does not name";
    EXPECT_TRUE(asked.isEmpty());
}
