/*
 * Checks the version helpers in three groups: the client's own code and the texts derived from it,
 * the texts and fallbacks for other codes, and the search for the settings key of the release
 * before a given one. The key search runs against a TempRegistry that holds four keys.
 */
#include "protocol/ClientVersion.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

TEST(ClientVersion, ClientCodeAndItsTexts)
{
    EXPECT_EQ(GetClientVersion(), 2202132867u);
    // Read as a signed 32-bit value, the same bits give 2202132867 - 4294967296 = -2092834429, so
    // a caller storing the code in a qint32 sees a negative number.
    EXPECT_EQ(qint32(GetClientVersion()), -2092834429);
    EXPECT_EQ(GetClientMajorVersion(), 20u);
    EXPECT_EQ(GetMajorVersion(0), 0u);
    EXPECT_EQ(VersionCodeFromBuildText("20.3.0.0066x"), 2202132867u);

    QString text;
    EXPECT_TRUE(GetReleaseName(GetClientVersion(), text));
    EXPECT_EQ(text, "Tavrin Morvane Vault 2012");
    EXPECT_TRUE(GetServicePackText(GetClientVersion(), text));
    EXPECT_EQ(text, "SP3.0");
    EXPECT_TRUE(GetBuildNumberText(GetClientVersion(), text));
    EXPECT_EQ(text, "0066");
    // FormatClientVersionText overwrites its argument, which held "0066" here, with the release
    // name and the service-pack text joined by one space.
    FormatClientVersionText(text);
    EXPECT_EQ(text, "Tavrin Morvane Vault 2012 SP3.0");
}

TEST(ClientVersion, TextsOfOtherCodes)
{
    struct Case
    {
        const char* name;
        quint32 code;
        bool hasServicePack;
        const char* servicePack;
        bool hasRelease;
        const char* release;
        bool hasBuild;
        const char* build;
        const char* formatted;
    };
    const Case cases[] = {
        {"zero", 0, false, "kept", false, "kept", false, "0", "   0/000"},
        {"at the limit", 3001200, false, "kept", false, "kept", false, "0", "3001/200"},
        {"older layout", kVersionBase + 123456789, true, "SP 45.6", true, "Morvane 2004", true, "6789",
         "Morvane 2004 SP 45.6"},
        {"major not in the table", kVersionBase + 210300066, true, "SP3.0", false, "kept", true, "0066",
         "2212132/867"},
        // A text too short for a field gives no text instead of reading past its end.
        {"four digits", kVersionBase + 5000, false, "kept", false, "kept", true, "5000", "2001837/801"},
        {"two digits", kVersionBase + 50, false, "kept", false, "kept", false, "0", "2001832/851"},
    };
    for (const Case& c : cases) {
        // Every output starts as "kept", so each expectation shows whether a failing getter left
        // its argument alone. Only the build text is set to "0" on failure.
        QString servicePack = "kept", release = "kept", build = "kept", formatted;
        EXPECT_EQ(GetServicePackText(c.code, servicePack), c.hasServicePack) << c.name;
        EXPECT_EQ(servicePack, c.servicePack) << c.name;
        EXPECT_EQ(GetReleaseName(c.code, release), c.hasRelease) << c.name;
        EXPECT_EQ(release, c.release) << c.name;
        EXPECT_EQ(GetBuildNumberText(c.code, build), c.hasBuild) << c.name;
        EXPECT_EQ(build, c.build) << c.name;
        // Formatting succeeds only when both the service pack and the release name are found.
        // Otherwise the text falls back to the code split before its last three digits: 3001200
        // gives "3001/200" and 0 gives "   0/000".
        EXPECT_EQ(FormatVersionText(c.code, formatted), c.hasServicePack && c.hasRelease) << c.name;
        EXPECT_EQ(formatted, c.formatted) << c.name;
        // The server's own service-pack text, when it gives one, replaces the code's.
        QString overridden;
        FormatVersionText(c.code, overridden, "SP 9");
        // With a release name, the override follows it after one space. Without one, the override
        // is dropped and the numeric fallback stays.
        EXPECT_EQ(overridden, c.hasRelease ? QString(c.release) + " SP 9" : QString(c.formatted)) << c.name;
    }
}

TEST(ClientVersion, FindsTheNewestOlderSettingsKey)
{
    TempRegistry registry;
    const QString k2009 = "Software\\Tavrin\\Tavrin 2009\\Morvane Workgroup";
    const QString k2011 = "Software\\Tavrin\\Tavrin 2011\\Morvane Workgroup";
    const QString k2012 = "Software\\Tavrin\\Tavrin 2012\\Morvane Workgroup";
    const QString pellwick = "Software\\Pellwick\\Morvane";
    for (const QString& key : {pellwick, k2009, k2011, k2012})
        ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, key), ERROR_SUCCESS);

    QString found = "stale";
    // The current key is matched without regard to case, and the answer is the table entry just
    // before it.
    EXPECT_TRUE(FindPreviousVersionKey(RegHive::CurrentUser, k2012.toUpper(), found));
    EXPECT_EQ(found, k2011);
    // A current key outside the table tries every entry, the newest included.
    EXPECT_TRUE(FindPreviousVersionKey(RegHive::CurrentUser, "Software\\Other", found));
    EXPECT_EQ(found, k2012);
    // Nothing lies before the first entry.
    EXPECT_FALSE(FindPreviousVersionKey(RegHive::CurrentUser, pellwick, found));
    // On failure the output is cleared rather than left at its old value.
    EXPECT_TRUE(found.isEmpty());
    // A hive holding none of the keys finds nothing.
    EXPECT_FALSE(FindPreviousVersionKey(RegHive::LocalMachine, k2012, found));
}
