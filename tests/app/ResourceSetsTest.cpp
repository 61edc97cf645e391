/*
 * Checks the compiled resource sets the application loads. The main set must supply dialog
 * templates holding the expected control ids, strings, an icon, a looping animation and a menu.
 * The UI utility set becomes the current set only while a ResourceModuleScope lives, and
 * afterwards it can only be reached by naming its root. Missing or damaged sets are reported as
 * load errors and leave the main set current. A last test scans every dialog text and string for
 * placeholder wording.
 */
#include "AppFixture.h"

#include "platform/ui/CDialog.h"
#include "platform/ui/CMenu.h"
#include "platform/ResourceSet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QRegularExpression>
#include <QXmlStreamReader>

TEST_F(AppTest, MainSetHoldsTheTemplatesWithTheirControlIds)
{
    struct Case
    {
        unsigned int templateId;
        QList<int> controls;
    } cases[] = {
        {146, {1292, 1293, 1294, 1295, 1350}},
        {169, {1563, 2, 1558, 1559}},
        {170, {1566, 2, 1565, 1564}},
        {714, {1158, 1110, 1103, 1102, 1101, 1427, 1429, 1428, 1150, 1070, 1, 2}},
        {104, {1396, 1397, 1424, 1068, 1012, 1013, 1010, 1425, 1}},
    };
    // Each template must build into a dialog, and each listed id must name a child control of it.
    for (const Case& c : cases) {
        CDialog dialog(c.templateId);
        ASSERT_TRUE(dialog.Create()) << c.templateId;
        for (int id : c.controls)
            EXPECT_NE(dialog.GetDlgItem(id), nullptr) << c.templateId << " control " << id;
    }
}

TEST_F(AppTest, MainSetHoldsTextsIconAnimationAndHeaderMenu)
{
    for (unsigned int id : {103u, 128u, 131u, 134u, 182u, 221u, 244u, 677u, 699u, 700u, 701u, 750u, 759u})
        EXPECT_FALSE(CKestServerAdminApp::LoadString(id).isEmpty()) << id;
    // An id with no string gives an empty text rather than a failure.
    EXPECT_TRUE(CKestServerAdminApp::LoadString(9999).isEmpty());

    const QImage icon(ResourceSet::Find(QStringLiteral("icons"), QStringLiteral("128.png")));
    EXPECT_FALSE(icon.isNull());
    QMovie animation(ResourceSet::Find(QStringLiteral("animations"), QStringLiteral("147.gif")));
    ASSERT_TRUE(animation.isValid());
    EXPECT_GT(animation.frameCount(), 1);
    EXPECT_EQ(animation.loopCount(), -1); // loops for ever

    CMenu menu;
    // Menu 111 must load, and its first submenu must hold each listed command.
    ASSERT_TRUE(menu.LoadMenu(111));
    CMenu* header = menu.GetSubMenu(0);
    ASSERT_NE(header, nullptr);
    for (unsigned int id : {40051u, 40053u, 40054u, 40055u, 40056u})
        EXPECT_NE(header->FindCommand(id), nullptr) << id;
}

TEST_F(AppTest, UiUtilitySetIsCurrentOnlyInsideItsScope)
{
    QString utilityText;
    {
        // The main set becomes current again once this scope ends, as checked right after the
        // block.
        ResourceModuleScope scope;
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        EXPECT_EQ(ResourceSet::CurrentRoot(), UiUtilResourceRoot());
        // Both sets have a 501 of their own; inside the scope it is the utility set's.
        utilityText = CKestServerAdminApp::LoadString(501);
        EXPECT_FALSE(utilityText.isEmpty());
        CDialog progress(104);
        ASSERT_TRUE(progress.Create());
        for (int id : {2, 1002, 1003})
            EXPECT_NE(progress.GetDlgItem(id), nullptr) << id;
        CDialog browse(101);
        ASSERT_TRUE(browse.Create());
        EXPECT_NE(browse.GetDlgItem(1000), nullptr);
        // Neither set answers for the other: equal ids mean other things.
        EXPECT_TRUE(CKestServerAdminApp::LoadString(134).isEmpty());
    }
    EXPECT_EQ(ResourceSet::CurrentRoot(), MainResourceRoot());
    // A lookup without a root searches only the current set, so the utility template is not found;
    // with the utility root named, it still is, because the set stays registered until Unregister.
    EXPECT_TRUE(ResourceSet::Find(QStringLiteral("dialogs"), QStringLiteral("101.ui")).isEmpty());
    EXPECT_NE(CKestServerAdminApp::LoadString(501), utilityText);
    EXPECT_FALSE(ResourceSet::Find(UiUtilResourceRoot(), QStringLiteral("dialogs"), QStringLiteral("101.ui")).isEmpty());
    // Unregistering keeps the utility set from being seen by later tests.
    ResourceSet::Unregister(EnglishResourceFolder() + QStringLiteral("/kestUiUtilRes.rcc"), UiUtilResourceRoot());
}

TEST_F(AppTest, MissingResourceSetsAreReported)
{
    // A folder without the main set, or an empty path, fails without switching the current set.
    EXPECT_FALSE(LoadMainResourceLibrary(m_dir.path()));
    EXPECT_FALSE(LoadMainResourceLibrary(QString()));
    EXPECT_EQ(ResourceSet::CurrentRoot(), MainResourceRoot());

    // A file that is no compiled set counts as a bad library, not a crash.
    QFile junk(m_dir.filePath(QStringLiteral("kestUiUtilRes.rcc")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a resource set");
    junk.close();
    const QString empty = m_dir.filePath(QStringLiteral("none"));
    struct Case
    {
        QString folder;
        int error;
    } cases[] = {{empty, 126}, {m_dir.path(), 193}};
    for (const Case& c : cases) {
        // Cleared for each case, so each failed load must report exactly one message.
        asked.clear();
        EXPECT_FALSE(LoadUiUtilResourceLibraryFrom(c.folder));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, QStringLiteral("LoadLibrary failed on: %1: (%2/kestUiUtilRes.rcc)")
                                     .arg(c.error)
                                     .arg(c.folder));
        EXPECT_EQ(ResourceSet::CurrentRoot(), MainResourceRoot());
    }
}

// Every text a window shows says what it sets: none is a bare "?" or a
// numbered "option" or "choice".
TEST_F(AppTest, NoShownTextIsANumberedOptionOrAQuestionMark)
{
    // Matches a text that is only "?", "option" or "choice" followed by a number or a single
    // letter, or "first", "second" or "third" (optionally followed by "start-up") before "option"
    // or "choice", ignoring case.
    const QRegularExpression unreadable(
        QStringLiteral("^\\s*\\?\\s*$|\\b(option|choice)\\s+(\\d+|[A-Z])\\b|\\b(first|second|third)\\s+(start-up\\s+)?"
                       "(option|choice)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dialogs(ResourceSet::CurrentRoot() + QStringLiteral("/dialogs"));
    const QStringList templates = dialogs.entryList({QStringLiteral("*.ui")});
    // Requiring more than 20 templates stops the scan from passing on an empty or wrong folder.
    ASSERT_GT(templates.size(), 20);
    for (const QString& name : templates) {
        QFile file(dialogs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QXmlStreamReader xml(&file);
        QString property;
        while (!xml.atEnd()) {
            // readNextStartElement returns false on end elements as well as at the end, so the
            // loop moves on until atEnd.
            if (!xml.readNextStartElement())
                continue;
            // The property name is kept so that the string element that follows is checked only
            // for text, title and windowTitle.
            if (xml.name() == QLatin1String("property"))
                property = xml.attributes().value(QLatin1String("name")).toString();
            else if (xml.name() == QLatin1String("string") &&
                     (property == QLatin1String("text") || property == QLatin1String("title") ||
                      property == QLatin1String("windowTitle"))) {
                const QString text = xml.readElementText();
                EXPECT_FALSE(unreadable.match(text).hasMatch()) << name.toStdString() << ": " << text.toStdString();
            }
        }
    }
    // Ids with no string give empty text, which the pattern does not match, so scanning the whole
    // range is harmless.
    for (unsigned int id = 1; id < 10000; ++id) {
        const QString text = CKestServerAdminApp::LoadString(id);
        EXPECT_FALSE(unreadable.match(text).hasMatch()) << id << ": " << text.toStdString();
    }
}
