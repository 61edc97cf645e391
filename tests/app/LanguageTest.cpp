/*
 * Tests language-folder lookup, the CAD English switch and fixed-string translation.
 * LanguageFolderName maps a primary/sub language id pair to a folder name. FindResourceFolder
 * resolves that folder under a program path, falls back to english, and complains through the
 * fixture's asked list only when told to. GetLanguageFolder is computed once and kept. The
 * translator cases check that kestHardCodedStringTranslator replaces whole texts and embedded
 * phrases in both directions, and that the application translates only after a translator is set.
 */
#include "AppFixture.h"

#include "app/LanguageFolder.h"
#include "app/kestHardCodedStringTranslator.h"

#include <QDir>

TEST(LanguageFolder, LanguageIdsChooseTheirFolders)
{
    // Each row pairs a primary and sub language id with the folder expected. Several pairs fall
    // back to english, such as primary 0x04 with sub 3 or 4, and 0x16 with sub 2.
    struct Case
    {
        int primary;
        int sub;
        const char* folder;
    } cases[] = {
        {0x11, 1, "japanese"},           {0x0C, 3, "french"},   {0x04, 1, "chinese"},
        {0x04, 2, "chinese-simplified"}, {0x04, 3, "english"},  {0x04, 4, "english"},
        {0x16, 1, "portuguese-brazilian"}, {0x16, 2, "english"}, {0x07, 1, "german"},
        {0x1F, 1, "turkish"},            {0x09, 1, "english"},  {0x3F, 1, "english"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFolderName(MAKELANGID(c.primary, c.sub)), c.folder) << c.primary << "/" << c.sub;
}

TEST(LanguageFolder, MissingLanguageFolderFallsBackToEnglish)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath("lang/english"));
    // Only english exists at first, so the german request resolves to the english sibling. Once
    // german is created, the same call returns it. In an empty program folder neither exists and
    // the result is empty.
    EXPECT_EQ(FindResourceFolder(program.path(), "/lang/german", false), program.path() + "/lang/english");
    ASSERT_TRUE(QDir(program.path()).mkpath("lang/german"));
    EXPECT_EQ(FindResourceFolder(program.path(), "/lang/german", false), program.path() + "/lang/german");
    QTemporaryDir empty;
    EXPECT_EQ(FindResourceFolder(empty.path(), "/lang/german", false), "");
}

TEST_F(AppTest, MissingResourceFolderComplainsOnlyWhenAsked)
{
    QTemporaryDir empty;
    // With the last argument false a missing folder produces no message. With true, exactly one
    // message names the full missing path.
    FindResourceFolder(empty.path(), "/lang/german", false);
    EXPECT_TRUE(asked.isEmpty());
    FindResourceFolder(empty.path(), "/lang/german", true);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "The " + empty.path() + "/lang/german directory could not be found. \nYou may need to reinstall.");
}

TEST_F(AppTest, CadEnglishSwitchIsReadFromTheNewestOldCadKey)
{
    // IsCadUseEnglishLanguage reads a DWORD under the General subkey of the key OpenCadSettingsKey
    // picks, and the switch starts off before any key is written.
    EXPECT_FALSE(IsCadUseEnglishLanguage());
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, "Software\\Tavrin\\Tavrin 2001\\General"), ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, "Software\\Tavrin\\Tavrin 2001\\General",
                                      "Use English language", RegValue::Dword(1)),
              ERROR_SUCCESS);
    // The settings key comes back without its General subkey.
    EXPECT_EQ(OpenCadSettingsKey(), "Software\\Tavrin\\Tavrin 2001");
    EXPECT_TRUE(IsCadUseEnglishLanguage());
    // A newer key without the switch hides the older one's.
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, "Software\\Tavrin\\Tavrin 2003"), ERROR_SUCCESS);
    EXPECT_FALSE(IsCadUseEnglishLanguage());
}

TEST(LanguageFolder, SuffixIsComputedOnce)
{
    // GetLanguageFolder hands out a reference to one stored string, so a later change of the
    // default locale alters neither its text nor its address. The locale is reset afterwards so
    // later tests see the system default.
    const QString& first = GetLanguageFolder();
    const QString copy = first;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(GetLanguageFolder(), copy);
    EXPECT_EQ(&GetLanguageFolder(), &first);
    QLocale::setDefault(QLocale::system());
}

TEST(kestHardCodedStringTranslator, TranslatesWholeTextsAndPartsBothWays)
{
    kestHardCodedStringTranslator translator;
    QString text = "Toolbox References";
    translator.Translate(text); // an empty table changes nothing
    EXPECT_EQ(text, "Toolbox References");

    translator.AddPair("Toolbox References", "Toolbox-Referenzen");
    translator.AddPair("Library Components", "Bibliothekskomponenten");
    // Each case translates forward then back, so the two directions must be exact inverses. A pair
    // inside a longer path, or repeated in one text, is replaced at each place, and texts without
    // a pair, empty included, pass through unchanged.
    struct Case
    {
        QString in;
        QString forward;
    } cases[] = {
        {"Toolbox References", "Toolbox-Referenzen"},
        {"Toolbox References\\Bolts", "Toolbox-Referenzen\\Bolts"},
        {"A Library Components and Library Components", "A Bibliothekskomponenten and Bibliothekskomponenten"},
        {"Nothing fixed", "Nothing fixed"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString t = c.in;
        translator.Translate(t);
        EXPECT_EQ(t, c.forward) << c.in.toStdString();
        translator.TranslateBack(t);
        EXPECT_EQ(t, c.in) << c.in.toStdString();
    }
    // Adding a pair whose key already exists replaces its translation.
    translator.AddPair("Toolbox References", "Werkzeugkasten");
    text = "Toolbox References";
    translator.Translate(text);
    EXPECT_EQ(text, "Werkzeugkasten");
}

TEST_F(AppTest, ApplicationTranslatesFixedNamesOnlyWithATranslator)
{
    QString text = "Library Components";
    // With no translator set, TranslateFixedName leaves the text as it is.
    app.TranslateFixedName(text);
    EXPECT_EQ(text, "Library Components");
    auto* translator = new kestHardCodedStringTranslator;
    // The target is a loaded string with "!" appended, so a match can only come from the
    // translator.
    translator->AddPair("Library Components", CKestServerAdminApp::LoadString(761) + "!");
    app.SetTranslator(translator);
    app.TranslateFixedName(text);
    EXPECT_EQ(text, CKestServerAdminApp::LoadString(761) + "!");
    app.UntranslateFixedName(text);
    EXPECT_EQ(text, "Library Components");
}
