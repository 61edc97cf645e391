// Names the server holds that look like markup (an image tag naming a pipe,
// a link, an escaped bracket) show as they stand on every page of the sheet
// and in the dialogs the pages' commands open: every label, banner, list,
// grid cell, combo box and tooltip, and the boxes that name them; and
// nothing reads the pipe.

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "operations/kestOperationsRegistration.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "pages/projects/kestPropertiesPP.h"
#include "pages/server/kestServerPP.h"
#include "pages/server/kestServerPages.h"
#include "pages/server/kestToolboxSettingsPP.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"
#include "pages_server/PagesFixture.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/PlainToolkitTexts.h"
#include "platform/ui/WatchedPipe.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace {

// Walks every widget of a window and notes what would read a text as
// markup; keeps every text shown that holds a bracket or an ampersand.
class MarkupSweep
{
public:
    explicit MarkupSweep(const WatchedPipe& pipe) : m_pipe(pipe) {}

    void Walk(QWidget* window, const QString& where)
    {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        QStringList tips;
        for (QWidget* widget : std::as_const(widgets)) {
            const QString at = where + QStringLiteral(" / ") +
                               (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                               : widget->objectName());
            if (widget->isWindow())
                note(widget->windowTitle());
            if (!widget->toolTip().isEmpty())
                tips.append(widget->toolTip());
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // Asking its size lays the text out as showing it would.
                (void)label->sizeHint();
                note(label->text());
                note(ElidedLabelFullText(label));
                if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text()))
                    ADD_FAILURE() << at.toStdString() << " reads its text as markup: " << label->text().toStdString();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                noteMnemonic(button->text());
            } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
                noteMnemonic(box->title());
            } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
                for (int i = 0; i < tabs->count(); ++i)
                    noteMnemonic(tabs->tabText(i));
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                note(edit->text());
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                for (int i = 0; i < combo->count(); ++i)
                    note(combo->itemText(i));
            } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
                note(text->toPlainText());
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
                note(plain->toPlainText());
            }
            if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
                walkModel(view->model(), QModelIndex(), tips);
        }
        tips.removeDuplicates();
        for (const QString& tip : std::as_const(tips))
            if (Qt::mightBeRichText(tip))
                showTip(window, tip, where);
        if (m_pipe.wasOpened() && m_firstReader.isEmpty())
            m_firstReader = where;
    }

    // Where the pipe was first read, if it was.
    QString FirstReader() const { return m_pipe.wasOpened() && m_firstReader.isEmpty() ? "?" : m_firstReader; }
    bool Shown(const QString& name) const { return holds(m_shown, name); }
    // A button's, a tab's or a frame's text takes an ampersand for the
    // underline of its key.
    bool ShownWithKey(const QString& name) const { return holds(m_withKey, name); }

private:
    static bool holds(const QSet<QString>& texts, const QString& name)
    {
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(name); });
    }
    void noteMnemonic(const QString& text)
    {
        if (text.contains(QLatin1Char('&')))
            m_withKey.insert(text);
    }
    void note(const QString& text)
    {
        if (text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&')))
            m_shown.insert(text);
    }

    void walkModel(const QAbstractItemModel* model, const QModelIndex& parent, QStringList& tips)
    {
        if (!parent.isValid()) {
            for (int column = 0; column < model->columnCount(); ++column)
                note(model->headerData(column, Qt::Horizontal).toString());
        }
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                note(index.data(Qt::DisplayRole).toString());
                if (const QString tip = index.data(Qt::ToolTipRole).toString(); !tip.isEmpty())
                    tips.append(tip);
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (model->hasChildren(first))
                walkModel(model, first, tips);
        }
    }

    // A tooltip shows through the one tooltip window, however it is asked
    // for: that window is shown with the text and must take it plainly.
    static void showTip(QWidget* window, const QString& tip, const QString& where)
    {
        QToolTip::showText(window->mapToGlobal(QPoint(8, 8)), tip, window);
        QLabel* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowType() == Qt::ToolTip)
                shown = qobject_cast<QLabel*>(top);
        if (!shown) {
            ADD_FAILURE() << where.toStdString() << ": the tooltip did not show: " << tip.toStdString();
            return;
        }
        shown->grab();
        EXPECT_EQ(shown->text(), tip) << where.toStdString();
        if (shown->textFormat() != Qt::PlainText && Qt::mightBeRichText(shown->text()))
            ADD_FAILURE() << where.toStdString() << ": a tooltip reads its text as markup: " << tip.toStdString();
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
    }

    const WatchedPipe& m_pipe;
    QString m_firstReader;
    QSet<QString> m_shown;
    QSet<QString> m_withKey;
};

// Makes the row or entry of a list, grid, tree or combo box that shows
// `name` the current one, as a click would.
bool choose(CDialog* window, int id, const QString& name)
{
    QWidget* control = window->GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const int index = combo->findText(name);
        if (index < 0)
            return false;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return true;
    }
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model())
        return false;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (index.data().toString().trimmed() != name)
                continue;
            view->setCurrentIndex(index);
            view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            emit view->clicked(index);
            return true;
        }
    }
    return false;
}

template <class Page> Page* pageOf(kestServerAdminPS& sheet)
{
    for (int index = 0; index < sheet.GetPageCount(); ++index)
        if (auto* page = dynamic_cast<Page*>(sheet.GetPage(index))) {
            EXPECT_TRUE(sheet.SetActivePage(index));
            return page;
        }
    ADD_FAILURE() << "no such page in the sheet";
    return nullptr;
}

} // namespace

class MarkupNames : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // As the program does before its first window.
        InstallPlainToolkitTexts();
        m_savedOpeners = ProjectCommandOpeners();
    }
    void TearDown() override
    {
        ClearAdminPages();
        ProjectCommandOpeners() = m_savedOpeners;
        PagesTest::TearDown();
    }

    // The names of users, groups and projects hold no bracket (the server
    // refuses them), so theirs are escapes that markup would turn into tags;
    // every other text the server keeps may hold tags as well.
    void seed(const QStringList& names, const QStringList& texts)
    {
        TestVaultState& vault = m_server.State();
        // Before the demo, whose workflow takes every status there is.
        for (const QString& text : texts)
            vault.AddStatus(text);
        seedDemoVaultAsAdmin();
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString& text = texts[i % texts.size()];
            ASSERT_EQ(vault.AddUser(name, "pw"), 0) << name.toStdString();
            TestVaultUserInfo info;
            info.UserName = name;
            info.DisplayName = text;
            info.Comment = text;
            ASSERT_EQ(vault.SetUserInfo(info), 0);
            ASSERT_EQ(vault.AddGroup(name), 0) << name.toStdString();
            ASSERT_EQ(vault.SetGroupMembers(name, {QStringLiteral("alice"), name}, {}), 0);
            TestVaultProjectInfo project;
            project.Description = text;
            ASSERT_EQ(vault.CreateProject(name, project), 0) << name.toStdString();
            vault.SetProjectAccess(name, false, {name});
            vault.SetProjectAccess(name, true, {name});
            vault.AddDocument(name, {name + QStringLiteral(".tvrprt"), QStringLiteral("A"), name});
        }
        QList<TestVaultCustPropDef> properties = vault.CustPropDefs();
        QStringList propertyNames = vault.PropertyNames();
        TestVaultGlobalSettings settings = vault.GlobalSettings();
        for (const QString& text : texts) {
            properties.append(CustPropDef(text, 0, 0, 0, {text}));
            propertyNames.append(text);
            settings.ToolboxFolders.append(text);
        }
        ASSERT_EQ(vault.SetCustPropDefs(properties), 0);
        TestVaultState::ServerInfo info = vault.Info();
        info.Text1 = texts.value(0);
        info.Text4 = texts.value(1);
        vault.SetInfo(info);
        TestVaultState::ServerVersion version = vault.Version();
        version.Text1 = texts.value(2);
        version.Text2 = texts.value(3);
        vault.SetVersion(version);
        QList<QStringList> unused;
        for (const QString& text : texts)
            unused.append({text, names.value(0), text, QStringLiteral("03/15/2011"), names.value(0), text});
        vault.SetUnusedDocs(unused);
        vault.SetPropertyNames(propertyNames);
        vault.SetGlobalSettings(settings);
    }

    // Runs `command`, which opens one dialog; the dialog is walked, kept as
    // a picture and cancelled.
    void sweepDialog(MarkupSweep& sweep, const QString& name, const std::function<void()>& command)
    {
        bool opened = false;
        m_modal.answerNext(
            [&](QDialog* dialog) {
                opened = true;
                sweep.Walk(dialog, name);
                EXPECT_FALSE(SaveScreenshot(dialog, QStringLiteral("markup-dialog-%1").arg(name)).isEmpty());
            },
            {}, true);
        command();
        m_modal.dropOptional();
        EXPECT_TRUE(opened) << name.toStdString() << " opened no dialog";
    }

    kestProjectCommandOpeners m_savedOpeners;
};

TEST_F(MarkupNames, EveryPageAndDialogShowsNamesAsTheyStandAndReadsNothingTheyName)
{
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    const QString image = QStringLiteral("<img src=\"%1\">").arg(pipe.path());
    const QString link = QStringLiteral("<a href=\"x\">link</a>");
    const QString escaped = QStringLiteral("a&lt;b&gt;c");
    // A style sheet a tag names is read as soon as markup is taken in, an
    // image once it is laid out.
    const QString style = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">x").arg(pipe.path());
    const QStringList texts = {image, link, escaped, style};
    // The escaped name's user comes last: its record cannot be read, so the
    // users list ends there and the page's banner names it.
    const QString escapedImage = QStringLiteral("&lt;img src=&quot;x&quot;&gt;");
    const QStringList names = {escapedImage, escaped};
    seed(names, texts);
    m_server.State().InjectUserInfoError(escaped, 23);

    ClearAdminPages();
    RegisterServerPages();
    RegisterProjectPages();
    RegisterOperations();
    kestServerAdminPS sheet(QStringLiteral("Vault Administration"));
    ASSERT_TRUE(sheet.Create());
    sheet.resize(1000, 720);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    MarkupSweep sweep(pipe);
    for (int index = 0; index < sheet.GetPageCount(); ++index) {
        ASSERT_TRUE(sheet.SetActivePage(index));
        const QString where = QStringLiteral("page %1").arg(sheet.GetPage(index)->GetTemplateId());
        sweep.Walk(&sheet, where);
        EXPECT_FALSE(SaveScreenshot(&sheet, QStringLiteral("markup-page-%1").arg(sheet.GetPage(index)->GetTemplateId()))
                         .isEmpty());
    }
    // The box about the record, and the banner, name the user as it stands.
    EXPECT_TRUE(askedTexts().contains(str(319, escaped))) << askedTexts().join('\n').toStdString();
    auto* users = pageOf<kestUsersGroupsPP>(sheet);
    ASSERT_NE(users, nullptr);
    auto* banner = users->findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(users));
    EXPECT_TRUE(banner->text().endsWith(str(9620, escaped))) << banner->text().toStdString();
    SaveScreenshot(&sheet, QStringLiteral("markup-banner"));

    // The dialogs the pages open on a name, with every list read whole.
    m_server.State().ClearInjectedErrors();
    pageOf<kestWorkflowPP>(sheet);
    users = pageOf<kestUsersGroupsPP>(sheet);
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(users->UnavailableControls().isEmpty());
    auto* server = pageOf<kestServerPP>(sheet);
    auto* workflow = pageOf<kestWorkflowPP>(sheet);
    auto* properties = pageOf<kestPropertiesPP>(sheet);
    auto* toolbox = pageOf<kestToolboxSettingsPP>(sheet);
    auto* projects = pageOf<kestProjectSettingsPP>(sheet);
    ASSERT_TRUE(server && workflow && properties && toolbox && projects);
    enum Chosen
    {
        Nothing,
        AName,
        AText
    };
    struct Command
    {
        const char* name;
        kestAdminPageBase* page;
        Chosen chosen;
        int list;         // the control it is chosen in
        unsigned int id;  // the command
    };
    const Command commands[] = {
        {"about", server, Nothing, 0, 1025},
        {"add-user", users, Nothing, 0, 1019},
        {"change-user", users, AName, 1207, 1021},
        {"add-group", users, Nothing, 0, 1002},
        {"rename-group", users, AName, 1011, 1023},
        {"add-status", workflow, Nothing, 0, 1112},
        {"rename-property", properties, AText, 1038, 1039},
        {"map-properties", properties, Nothing, 0, 1195},
        {"add-folder", toolbox, Nothing, 0, 1094},
        {"change-folder", toolbox, AText, 1099, 1095},
        {"clean-up", toolbox, Nothing, 0, 1582},
        {"create-project", projects, AName, kestProjectSettingsPP::kProjectList, kestProjectSettingsPP::kCreateButton},
        {"copy-permissions", projects, AName, kestProjectSettingsPP::kProjectList,
         kestProjectSettingsPP::kCopyPermissionsButton},
        {"delete-revisions", projects, AName, kestProjectSettingsPP::kProjectList,
         kestProjectSettingsPP::kDeleteRevButton},
        {"bulk-load", projects, AName, kestProjectSettingsPP::kProjectList, kestProjectSettingsPP::kBulkLoadButton},
        {"copy-project", projects, AName, kestProjectSettingsPP::kProjectList,
         kestProjectSettingsPP::kCopyProjectButton},
    };
    for (const Command& command : commands) {
        const QStringList choices = command.chosen == AName ? names : command.chosen == AText ? texts : QStringList{QString()};
        for (int i = 0; i < choices.size(); ++i) {
            const QString where = QStringLiteral("%1-%2").arg(command.name).arg(i);
            SCOPED_TRACE(where.toStdString());
            for (int index = 0; index < sheet.GetPageCount(); ++index) {
                if (sheet.GetPage(index) == command.page) {
                    ASSERT_TRUE(sheet.SetActivePage(index));
                }
            }
            if (command.chosen != Nothing) {
                ASSERT_TRUE(choose(command.page, command.list, choices[i])) << choices[i].toStdString();
                if (command.page == users)
                    users->OnUsersClick();
            }
            sweepDialog(sweep, where, [&] { command.page->OnCmdMsg(command.id); });
        }
    }

    for (const QString& name : names + texts) {
        EXPECT_TRUE(sweep.Shown(name)) << name.toStdString();
        EXPECT_FALSE(sweep.ShownWithKey(name)) << name.toStdString();
        // Made plain by escaping, a name would show its escapes.
        EXPECT_FALSE(sweep.Shown(name.toHtmlEscaped())) << name.toStdString();
    }
    EXPECT_TRUE(sweep.FirstReader().isEmpty()) << "the pipe was read by " << sweep.FirstReader().toStdString();
    EXPECT_FALSE(pipe.wasOpened());
}
