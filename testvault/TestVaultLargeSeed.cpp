// The demo vault at the size of a large site: the workflow page then reads
// and shows thousands of statuses whose rules name one another, and the
// users page thousands of users and groups, as a big vault makes them do.

#include "testvault/TestVaultSeed.h"

#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWorkflow.h"

#include <QDateTime>

#include <iterator>

namespace {

const char* const kFirstNames[] = {"anna",  "ben",  "clara", "david", "emma",  "felix", "greta",
                                   "henry", "ida",  "jonas", "karin", "lars",  "maria", "nils",
                                   "olga",  "paul", "rosa",  "simon", "tanja", "uwe"};
const char* const kSurnames[] = {"berg",   "carter", "dahl",   "ekman", "fisher", "graham", "holm",
                                 "irving", "jensen", "keller", "lund",  "moreau", "nolan",  "olsen",
                                 "parker", "quinn",  "reyes",  "stone", "thorn",  "varga",  "walsh",
                                 "young",  "zeller", "brandt", "novak"};
// One lifecycle of ten steps, repeated: status i is step i % 10 of round i / 10.
const char* const kSteps[] = {"Design Review", "Checking", "Approval",       "Prototype",  "Testing",
                              "Costing",       "Released", "Change Request", "Superseded", "Archived"};
const char* const kTeams[] = {"Assembly",   "Casting", "Controls", "Design",  "Electrical",
                              "Hydraulics", "Quality", "Service",  "Tooling", "Welding"};

QString capitalised(const char* name)
{
    QString text = QString::fromLatin1(name);
    text[0] = text[0].toUpper();
    return text;
}

// anna.berg, ben.berg, ... then anna.carter; each round through all the
// names after the first adds its number (anna.berg2). Namesakes keep the
// same display name, as on a real site.
QList<TestVaultUserInfo> userRecords(int count)
{
    constexpr int firsts = int(std::size(kFirstNames));
    constexpr int pairs = firsts * int(std::size(kSurnames));
    QList<TestVaultUserInfo> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char* firstName = kFirstNames[i % firsts];
        const char* surname = kSurnames[(i % pairs) / firsts];
        TestVaultUserInfo user;
        user.UserName = QStringLiteral("%1.%2").arg(QLatin1String(firstName), QLatin1String(surname));
        if (i >= pairs)
            user.UserName += QString::number(i / pairs + 1);
        user.DisplayName = capitalised(firstName) + QLatin1Char(' ') + capitalised(surname);
        user.Email = user.UserName + QStringLiteral("@example.org");
        made.append(user);
    }
    return made;
}

QList<std::pair<QString, QStringList>> groupsOfTen(const QStringList& users)
{
    constexpr int size = TestVaultSeed::kLargeGroupSize;
    constexpr int teams = int(std::size(kTeams));
    QList<std::pair<QString, QStringList>> groups;
    groups.reserve(users.size() / size);
    for (int g = 0; g < users.size() / size; ++g) {
        const QString name = QStringLiteral("%1 Team %2")
                                 .arg(QLatin1String(kTeams[g % teams]))
                                 .arg(g / teams + 1, 3, 10, QLatin1Char('0'));
        groups.append({name, users.mid(g * size, size)});
    }
    return groups;
}

// The rules of new status i, which sits at first + i in names.
TestVaultStatusItem status(int i, int first, const QStringList& names, const QStringList& users,
                           const QList<std::pair<QString, QStringList>>& groups)
{
    constexpr int steps = int(std::size(kSteps));
    const int position = first + i;
    TestVaultStatusItem item{names[position], {}};
    // Now and then a status moves its documents or hands them on (an empty
    // owner: to the document's owner).
    if (i % 50 == 7)
        item.Rules.append(
            TestVaultStatusRule::Of(2, (i / 50) % 2 ? QStringLiteral("Pump") : QStringLiteral("Gearbox")));
    if (i % 25 == 3)
        item.Rules.append(
            TestVaultStatusRule::Of(3, (i / 25) % 4 ? users[(i * 13) % users.size()] : QString()));

    // Every third status is restricted, with a group and a user excepted.
    TestVaultStatusRule access = TestVaultStatusRule::Of(5);
    access.ReadRestriction = i % 3 == 0 ? 1 : 0;
    access.WriteRestriction = i % 3 != 2 ? 1 : 0;
    if (access.ReadRestriction)
        access.ReadExceptions = {groups[i % groups.size()].first, users[(i * 7) % users.size()]};
    if (access.WriteRestriction)
        access.WriteExceptions = {groups[(i + 1) % groups.size()].first, QStringLiteral("admin")};
    item.Rules.append(access);

    TestVaultStatusRule checkIn = TestVaultStatusRule::Of(1);
    for (int flag = 0; flag < 4; ++flag)
        checkIn.Allow[flag] = (i >> flag) & 1;
    item.Rules.append(checkIn);
    item.Rules.append(TestVaultStatusRule::Of(6));

    // A check-in moves a document on to the next step of its lifecycle; the
    // lifecycle's last step, and every seventh status, makes a fixed choice.
    if (i % steps == steps - 1 || position + 1 >= names.size() || i % 7 == 0)
        item.Rules.append(TestVaultStatusRule::Of(4, QString(), 1 + i % 4));
    else
        item.Rules.append(TestVaultStatusRule::Of(4, names[position + 1], 5));

    // The older revisions go to the lifecycle's last step, now and then
    // named in another case, as an administrator might have typed it.
    const int last = qMin(position - i % steps + steps - 1, int(names.size()) - 1);
    if (last > position)
        item.Rules.append(TestVaultStatusRule::Of(7, i % 11 == 0 ? names[last].toUpper() : names[last], 5));
    else
        item.Rules.append(TestVaultStatusRule::Of(7));
    return item;
}

// The large project: assemblies, each followed by the parts it uses.
void seedLargeProject(TestVaultState& state)
{
    const QString project = QString::fromLatin1(TestVaultSeed::kLargeProject);
    TestVaultProjectInfo info;
    info.Description = QStringLiteral("Process plant");
    state.CreateProject(project, info);
    state.SetProjectAccess(project, false, {QStringLiteral("Engineering"), QStringLiteral("Purchasing")});
    state.SetProjectAccess(project, true, {QStringLiteral("Engineering")});
    auto document = [&](const QString& name, const QString& description) {
        TestVaultDocument made;
        made.Name = name;
        made.Project = project;
        made.Owner = QStringLiteral("alice");
        made.Description = description;
        TestVaultRevision revision;
        revision.Record.Rev = QStringLiteral("A");
        revision.Record.Configs.resize(1);
        revision.Status = QStringLiteral("Work in Progress");
        made.Revisions = {revision};
        return made;
    };
    constexpr int perAssembly = TestVaultSeed::kLargeAssemblyParts + 1;
    QList<TestVaultDocument> documents;
    documents.reserve(TestVaultSeed::kLargeProjectDocuments);
    for (int a = 0; a < TestVaultSeed::kLargeProjectDocuments / perAssembly; ++a) {
        const QString skid = QStringLiteral("skid %1").arg(a + 1, 3, 10, QLatin1Char('0'));
        TestVaultDocument assembly = document(skid + QStringLiteral(".tvrasm"), QStringLiteral("Pump skid"));
        TestVaultItemList parts;
        QList<TestVaultDocument> made;
        for (int p = 0; p < TestVaultSeed::kLargeAssemblyParts; ++p) {
            made.append(document(QStringLiteral("%1 part %2.tvrprt").arg(skid).arg(p + 1), QStringLiteral("Skid part")));
            TestVaultItem item;
            item.Name = made.last().Name;
            item.Rev = QStringLiteral("A");
            parts.push_back(item);
        }
        assembly.Revisions[0].Record.Configs[0].Lists[TestVaultConfig::Ref] = parts;
        documents.append(assembly);
        documents.append(made);
    }
    state.Documents().AddDocuments(documents);
}

} // namespace

void TestVaultSeed::Large(TestVaultState& state)
{
    Demo(state);

    const QList<TestVaultUserInfo> records = userRecords(kLargeUsers);
    QStringList names;
    names.reserve(records.size());
    for (const TestVaultUserInfo& record : records)
        names.append(record.UserName);
    const QList<std::pair<QString, QStringList>> groups = groupsOfTen(names);
    state.AddUsersAndGroups(names, groups);
    for (const TestVaultUserInfo& record : records)
        state.SetUserInfo(record);

    TestVaultStatusInfo workflow;
    TestVaultWorkflow::Stored(state, &workflow);
    QStringList statuses = workflow.StatusNames();
    const int first = int(statuses.size());
    constexpr int steps = int(std::size(kSteps));
    for (int i = 0; i < kLargeStatuses; ++i)
        statuses.append(QStringLiteral("%1 %2")
                            .arg(QLatin1String(kSteps[i % steps]))
                            .arg(i / steps + 1, 4, 10, QLatin1Char('0')));
    workflow.Items.reserve(statuses.size());
    for (int i = 0; i < kLargeStatuses; ++i)
        workflow.Items.append(status(i, first, statuses, names, groups));
    TestVaultWorkflow::Store(state, workflow);
    state.AddStatuses(statuses.mid(first));
    seedLargeProject(state);
    // The large project's documents are dated as the demo's are, over the
    // same months.
    DateDocuments(state, QDateTime::currentSecsSinceEpoch());
}
