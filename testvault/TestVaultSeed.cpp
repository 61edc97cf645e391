/*
 * Fills a TestVaultState with the demo vault: users, groups, projects and their access, a revision
 * scheme, notification and global settings, workflow statuses with their rules, custom property
 * definitions and mappings, and sample documents, some of whose configurations reference other
 * documents by name, revision and project. Demo calls the anonymous helpers in a fixed order:
 * statuses are added before seedWorkflow reads them back, and DateDocuments runs last, so the
 * fixed dates that the helpers give revisions and history entries are replaced with dates counted
 * back from the current time.
 */
#include "testvault/TestVaultSeed.h"

#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultPreviewSeed.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWorkflow.h"

#include <QDateTime>

namespace {

// Every revision built here has exactly one configuration, "Default" with quantity 1, so callers
// may index Configs[0] on it. The fixed modification date and SavedTime only hold until
// DateDocuments rewrites them.
TestVaultRevision revision(const QString& name, const QString& status, const QString& description)
{
    TestVaultRevision rev;
    rev.Record.Rev = name;
    rev.Record.Properties = {{QStringLiteral("Description"), description},
                             {QStringLiteral("Number"), QString()}};
    TestVaultConfig config;
    config.Name = QStringLiteral("Default");
    config.Quantity = 1;
    config.Properties = TestVaultPropertyList{{QStringLiteral("Material"), QStringLiteral("Steel")}};
    rev.Record.Configs.push_back(config);
    rev.Status = status;
    rev.ModifiedDateTime = QStringLiteral("03/15/2011 14:05:09");
    rev.SavedTime = 1300197909;
    rev.TavrinVersion = 4000;
    return rev;
}

// Builds one status item per name from state.Statuses(), in that order, and stores them all with
// one Store call after the loop. With Demo's four statuses, rule 6 is allowed for i = 0 and 1 (i +
// 2 < 4). Rule 4 names the next status for i = 0..2; the last status gets behaviour 1 and no text.
// Rule 7 gets behaviour 5 only for i = 2, "Released", with text names.last(), "Obsolete".
void seedWorkflow(TestVaultState& state)
{
    TestVaultStatusInfo info;
    info.Active = 1;
    info.SecurityEnabled = 1;
    const QStringList names = state.Statuses();
    for (int i = 0; i < names.size(); ++i) {
        TestVaultStatusItem item{names[i], {}};
        // Returns a reference into item.Rules, which the next append may move. Each rule's fields
        // are therefore set before the next call to rule.
        auto rule = [&item](qint32 type) -> TestVaultStatusRule& {
            item.Rules.append(TestVaultStatusRule());
            item.Rules.last().Type = type;
            return item.Rules.last();
        };
        // Every rule kind appears: the first status moves its documents and
        // hands them to the owner, later ones restrict and chain statuses.
        if (i == 0) {
            rule(2).Text = QStringLiteral("Gearbox");
            rule(3).Text = QStringLiteral("alice");
        }
        TestVaultStatusRule& access = rule(5);
        // The first status restricts nothing; every later one restricts both read and write, with
        // exceptions for the groups and the user listed below.
        access.ReadRestriction = i > 0 ? 1 : 0;
        access.WriteRestriction = i > 0 ? 1 : 0;
        if (i > 0) {
            access.ReadExceptions = {QStringLiteral("Purchasing")};
            access.WriteExceptions = {QStringLiteral("Engineering"), QStringLiteral("admin")};
        }
        TestVaultStatusRule& checkIn = rule(1);
        checkIn.Allow[0] = 1;
        // Allow[0] is set for every status, Allow[1] only for the first.
        checkIn.Allow[1] = i == 0 ? 1 : 0;
        rule(6).Allowed = i + 2 < names.size() ? 1 : 0;
        TestVaultStatusRule& next = rule(4);
        next.Behavior = i + 1 < names.size() ? 5 : 1;
        next.Text = i + 1 < names.size() ? names[i + 1] : QString();
        TestVaultStatusRule& others = rule(7);
        others.Behavior = i + 1 == names.size() - 1 ? 5 : 0;
        others.Text = others.Behavior == 5 ? names.last() : QString();
        info.Items.append(item);
    }
    TestVaultWorkflow::Store(state, info);
}

// Three property definitions; Finish carries a list of two values, and Demo filters user alice on
// Finish with the value "Red". The CAD and OLE mappings pair the Description and Number properties
// defined here with other names.
void seedProperties(TestVaultState& state)
{
    state.SetCustPropDefs(
        {{QStringLiteral("Description"), 2, 0, 0, {}},
         {QStringLiteral("Number"), 2, 0, 0, {}},
         {QStringLiteral("Finish"), 0, 0, 2, {QStringLiteral("Red"), QStringLiteral("Green")}}});
    TestVaultProperties::SetCadMapping(state, {{QStringLiteral("Description"), QStringLiteral("Description")},
                                               {QStringLiteral("Number"), QStringLiteral("PartNo")}});
    TestVaultProperties::SetOleMapping(state, {{QStringLiteral("Description"), QStringLiteral("Title")}});
}

// Adds a part with two revisions, an assembly whose one revision references the part, and a data
// sheet with no configuration.
void seedDocuments(TestVaultState& state)
{
    TestVaultDocument housing;
    housing.Name = QStringLiteral("housing.tvrprt");
    housing.Project = QStringLiteral("Gearbox\\Housing");
    housing.Owner = QStringLiteral("alice");
    housing.Number = QStringLiteral("GB-100");
    housing.Description = QStringLiteral("Gearbox housing");
    housing.ItemType = 3;
    housing.CreatedTime = 1300000000;
    housing.Revisions = {
        revision(QStringLiteral("A"), QStringLiteral("Released"), QStringLiteral("Gearbox housing")),
        revision(QStringLiteral("B"), QStringLiteral("Work in Progress"), QStringLiteral("Gearbox housing"))};
    housing.History = {{QStringLiteral("03/15/2011 14:05:09"), QStringLiteral("alice"),
                        QStringLiteral("Checked in"), QStringLiteral("First issue")}};
    state.Documents().AddDocument(housing);

    TestVaultDocument gearbox;
    gearbox.Name = QStringLiteral("gearbox.tvrasm");
    gearbox.Project = QStringLiteral("Gearbox");
    gearbox.Owner = QStringLiteral("bob");
    gearbox.Number = QStringLiteral("GB-000");
    gearbox.Description = QStringLiteral("Gearbox assembly");
    gearbox.ItemType = 2;
    TestVaultRevision rev =
        revision(QStringLiteral("A"), QStringLiteral("Work in Progress"), QStringLiteral("Gearbox assembly"));
    TestVaultItem part;
    // Name and project are copied from housing, so the reference still matches if the part's name
    // or project changes above; Rev "B" must name one of housing's revisions.
    part.Name = housing.Name;
    part.Rev = QStringLiteral("B");
    part.Project = housing.Project;
    TestVaultConfig partConfig;
    partConfig.Name = QStringLiteral("Default");
    partConfig.Quantity = 1;
    part.Configs.push_back(partConfig);
    // Configs[0] exists because revision() always adds one configuration.
    rev.Record.Configs[0].Lists[TestVaultConfig::Ref] = TestVaultItemList{part};
    gearbox.Revisions = {rev};
    state.Documents().AddDocument(gearbox);

    TestVaultDocument datasheet;
    datasheet.Name = QStringLiteral("pump-datasheet.docx");
    datasheet.Project = QStringLiteral("Pump");
    datasheet.Owner = QStringLiteral("bob");
    datasheet.Revisions = {revision(QStringLiteral("A"), QStringLiteral("Pending Approval"),
                               QStringLiteral("Pump data sheet"))};
    // Removes the configuration that revision() added, leaving the data sheet with none.
    datasheet.Revisions[0].Record.Configs.clear();
    state.Documents().AddDocument(datasheet);
}

// A bought-in part in a project of its own, used by an assembly of the
// pump: the pump's copy offers the seal below the assembly and copies it
// with the pump.
void seedSharedPart(TestVaultState& state)
{
    // Each document made here has one revision "A" whose description repeats the document's own.
    auto made = [](const char* name, const char* project, const char* number, const char* description,
                   qint32 itemType, const char* status) {
        TestVaultDocument document;
        document.Name = QString::fromLatin1(name);
        document.Project = QString::fromLatin1(project);
        document.Owner = QStringLiteral("alice");
        document.Number = QString::fromLatin1(number);
        document.Description = QString::fromLatin1(description);
        document.ItemType = itemType;
        document.Revisions = {revision(QStringLiteral("A"), QString::fromLatin1(status), document.Description)};
        return document;
    };
    const TestVaultDocument seal = made("shaft seal.tvrprt", "Standard Parts", "SP-210", "Shaft seal 20 mm", 3,
                                        "Released");
    TestVaultDocument frame = made("bearing frame.tvrasm", "Pump", "PU-300", "Bearing frame", 2,
                                   "Work in Progress");
    TestVaultItem used;
    used.Name = seal.Name;
    // Taken from the seal's revision, so the reference names the seal's only revision, "A".
    used.Rev = seal.Revisions[0].Record.Rev;
    used.Project = seal.Project;
    TestVaultConfig config;
    config.Name = QStringLiteral("Default");
    config.Quantity = 1;
    used.Configs.push_back(config);
    frame.Revisions[0].Record.Configs[0].Lists[TestVaultConfig::Ref] = TestVaultItemList{used};
    state.Documents().AddDocument(seal);
    state.Documents().AddDocument(frame);
}

} // namespace

// The demo's documents were made some months before the vault starts and
// each revision was saved some days after the one before, so every date the
// vault gives (the revisions' ages among them) reads as a vault in use.
void TestVaultSeed::DateDocuments(TestVaultState& state, qint64 start)
{
    // Worked example with start S: document 0 is made at S − 150 days − 3 h and document 1 at S −
    // 139 days − 4 h. Document 11 is made at S − 29 days − 4 h, and document 12 wraps back to S −
    // 150 days − 5 h. A document's first revision is saved 9 days 47 min after it was made, and
    // its second 13 days 94 min after the first.
    constexpr qint64 kDay = 86400;
    // Same text form as the fixed dates the helpers use, formatted in UTC.
    const auto text = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    };
    state.Documents().Update([start, text](QList<TestVaultDocument>& documents) {
        for (qsizetype d = 0; d < documents.size(); ++d) {
            TestVaultDocument& document = documents[d];
            // From about five months back, each document a week and a half
            // after the one before, at a time of the working day.
            const qint64 made = start - (150 - 11 * qint64(d % 12)) * kDay - (3 + d % 5) * 3600;
            document.CreatedTime = made;
            qint64 saved = made;
            for (qsizetype r = 0; r < document.Revisions.size(); ++r) {
                saved += (9 + 4 * qint64(r)) * kDay + 47 * 60 * qint64(r + 1);
                TestVaultRevision& revision = document.Revisions[r];
                revision.SavedTime = saved;
                revision.ModifiedDateTime = text(saved);
            }
            // Every history entry is dated at the document's creation time, not at a revision's.
            for (TestVaultHistoryEntry& entry : document.History)
                entry.Date = text(made);
        }
        return 0;
    });
}

// Order matters here: statuses are added before seedWorkflow reads them, and DateDocuments runs
// last so that it dates every document added before it, the bolt included.
void TestVaultSeed::Demo(TestVaultState& state)
{
    state.AddUser(QStringLiteral("admin"), QStringLiteral("admin"));
    state.AddUser(QStringLiteral("alice"), QStringLiteral("alice"));
    state.AddUser(QStringLiteral("bob"), QStringLiteral("bob"));
    state.SetAdminUsers(QString(), {QStringLiteral("admin")});

    state.AddGroup(QStringLiteral("Engineering"));
    state.AddGroup(QStringLiteral("Purchasing"));
    state.SetGroupMembers(QStringLiteral("Engineering"), {QStringLiteral("alice"), QStringLiteral("bob")},
                          {});
    state.SetGroupMembers(QStringLiteral("Purchasing"), {QStringLiteral("bob")}, {});

    // Projects named without a parent get their Parent from the default "".
    auto project = [&](const char* name, const char* description, const char* parent = "") {
        TestVaultProjectInfo info;
        info.Description = QString::fromLatin1(description);
        info.Parent = QString::fromLatin1(parent);
        state.CreateProject(QString::fromLatin1(name), info);
    };
    project("Gearbox", "Two-stage gearbox");
    project("Housing", "Gearbox housing", "Gearbox");
    project("Pump", "Centrifugal pump");
    project("Standard Parts", "Bought-in parts");
    project("Library Components", "Toolbox library");
    project("Standard Library References-1", "Standard fasteners", "Library Components");
    // Each of the three projects gets two access calls: with false, both groups are listed; with
    // true, only Engineering.
    for (const char* name : {"Gearbox", "Housing", "Pump"}) {
        state.SetProjectAccess(QString::fromLatin1(name), false,
                               {QStringLiteral("Engineering"), QStringLiteral("Purchasing")});
        state.SetProjectAccess(QString::fromLatin1(name), true, {QStringLiteral("Engineering")});
    }
    state.AddDocument(QStringLiteral("Housing"),
                      {QStringLiteral("housing.prt"), QStringLiteral("B"), QStringLiteral("alice")});
    state.AddDocument(QStringLiteral("Housing"),
                      {QStringLiteral("housing.drw"), QStringLiteral("A"), QString()});
    state.AddDocument(QStringLiteral("Pump"),
                      {QStringLiteral("impeller.prt"), QStringLiteral("C"), QStringLiteral("bob")});
    state.SetPropertyNames({QStringLiteral("Title"), QStringLiteral("Material"), QStringLiteral("Weight")});

    TestVaultRevisionInfo scheme;
    scheme.PrimaryScheme = {QStringLiteral("A"), QStringLiteral("Z")};
    scheme.PrimaryType = 2;
    scheme.SecondaryScheme = {QStringLiteral("01"), QStringLiteral("99")};
    scheme.SecondaryType = 2;
    scheme.PrimarySeparator = QStringLiteral(".");
    scheme.WorkingCopy = QStringLiteral("WIP");
    state.SetRevisionScheme(scheme);

    TestVaultUserInfo alice;
    // The user record is read first, so that SetUserInfo writes it back with only the fields below
    // changed.
    state.GetUserInfo(QStringLiteral("alice"), &alice);
    alice.DisplayName = QStringLiteral("Alice Example");
    alice.Email = QStringLiteral("alice@example.org");
    // A restricted user: only documents whose finish matches.
    alice.CustomPropertyString = QStringLiteral("Red");
    alice.CustomPropertyFilter = QStringLiteral("Finish");
    state.SetUserInfo(alice);

    TestVaultNotificationInfo notifications;
    notifications.Flags[0] = notifications.Flags[1] = true;
    notifications.FormatName = QStringLiteral("DIRECT=OS:localhost\\private$\\vault");
    state.SetNotifications(notifications);

    // A toolbox part kept without revisions that nothing uses.
    TestVaultDocument bolt;
    bolt.Name = QStringLiteral("bolt_m8.prt");
    bolt.Project = QStringLiteral("Library Components");
    bolt.Owner = QStringLiteral("admin");
    bolt.NonRevManaged = true;
    // One default revision with only its name and date set; DateDocuments later replaces this date
    // as well.
    bolt.Revisions = {TestVaultRevision()};
    bolt.Revisions[0].Record.Rev = QStringLiteral("A");
    bolt.Revisions[0].ModifiedDateTime = QStringLiteral("11/02/2026 09:30:00");
    state.Documents().AddDocument(bolt);
    state.AppendServerLog(QStringLiteral("Vault server started."));
    state.AppendServerLog(QStringLiteral("Demo vault loaded."));
    // The order of these names is the order of the status chain that seedWorkflow builds.
    for (const char* status : {"Work in Progress", "Pending Approval", "Released", "Obsolete"})
        state.AddStatus(QString::fromLatin1(status));

    // Starts from the current settings, so that fields not set below keep their values.
    TestVaultGlobalSettings settings = state.GlobalSettings();
    // In the server's own form: scripts/run maps drive D: to a folder of its run.
    settings.ArchiveDirectory = QStringLiteral("D:\\Vault\\Archive");
    settings.LifecycleEnabled = 1;
    settings.ToolboxFolders = {QStringLiteral("/srv/vault/toolbox")};
    settings.ToolboxProjects = {QStringLiteral("Standard Library References-1")};
    // The toolbox page offers its clean-up of the unused bolt above.
    settings.EnableAllowDeleteUnusedNonRevisionManaged = 1;
    // The search service runs and has its folders; the catalog is not built
    // yet, so the search page offers to build it.
    settings.PdmiFolder = QStringLiteral("D:\\Search\\Data");
    settings.CatalogFolder = QStringLiteral("D:\\Search\\Catalog");
    state.SetGlobalSettings(settings);
    state.SetSearchServiceAvailable(true);

    // A copy of a project advances a few documents at a time, slowly enough
    // that its progress shows and fast enough that thousands are copied in
    // seconds rather than minutes.
    state.CopyJob().SetStepPause(5);
    state.CopyJob().SetStepSize(10);
    seedWorkflow(state);
    seedProperties(state);
    seedDocuments(state);
    seedSharedPart(state);
    TestVaultPreviewSeed::Demo(state);
    // Uses the current time, so the documents' ages stay the same whenever the demo is seeded.
    DateDocuments(state, QDateTime::currentSecsSinceEpoch());
}
