// What a check-in writes into the user's documents and sends with them: the
// row's number, description, revision, status and vault values, the target
// project and the administrator as author go into CAD and OLE documents
// under the names the vault's mappings give; the property list of each
// revision starts with the six standard entries and goes on with the
// document's own properties, or, for a document that holds none, with one
// entry per vault property name.

#include "BulkLoadRunFixture.h"
#include "operations/kestRefInfo.h"
#include "readers/kestOlePropertyUtils.h"
#include "readers/kestTavrinPropertyUtils.h"
#include "testvault/TestVaultProperties.h"

#include <QMap>

namespace {

using Properties = QList<QPair<QString, QString>>;

Properties labelled(const TestVaultPropertyList& list)
{
    Properties pairs;
    for (const TestVaultProperty& property : list)
        pairs.append({property.Label, property.Value});
    return pairs;
}

QMap<QString, QString> byName(const QStringList& names, const QStringList& values)
{
    QMap<QString, QString> all;
    for (qsizetype i = 0; i < names.size(); ++i)
        all.insert(names.at(i), values.value(i));
    return all;
}

} // namespace

class BulkLoadWriteBackTest : public BulkLoadTest
{
};

TEST_F(BulkLoadWriteBackTest, ACheckInWritesTheRowsValuesIntoItsDocumentsAndSendsTheirPropertyLists)
{
    const QStringList vaultNames{"Material", "Finish"};
    m_server.State().SetPropertyNames(vaultNames);
    // The CAD program keeps the material in the document's Owner property,
    // the office documents in Wood; the finish under its own name in both.
    TestVaultProperties::SetCadMapping(m_server.State(), {{"Material", "Owner"}});
    TestVaultProperties::SetOleMapping(m_server.State(), {{"Material", "Wood"}});
    load->DeletePropertyReaders();
    ASSERT_TRUE(load->CreatePropertyReaders());
    // Both documents hold Number "Café", Owner "Zoë" and Count 42 of their own.
    for (const char* name : {"plate.tvrprt", "table.doc"}) {
        ASSERT_TRUE(PropertySetBytes::WriteDocument(data(name), PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
    }
    writeLoadFile(data("notes.txt"), "notes");
    ASSERT_TRUE(add(m_data));
    ASSERT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"notes.txt", "plate.tvrprt", "table.doc"}));

    // What each row carries into its check-in.
    const struct
    {
        const char* name;
        const char* number;
        const char* description;
        QStringList values;
    } rows[] = {
        {"notes.txt", "N-300", "Assembly notes", {"Paper", "Plain"}},
        {"plate.tvrprt", "N-100", "Bracket plate", {"Brass", "Polished"}},
        {"table.doc", "N-200", "Side table", {"Oak", "Oiled"}},
    };
    for (int row = 1; row <= 3; ++row) {
        const auto& r = rows[row - 1];
        QString name, type, revision, status, number, description, project, path;
        ASSERT_TRUE(grid.GetRowTexts(row, name, type, revision, status, number, description, project, path));
        ASSERT_EQ(name, QString::fromLatin1(r.name));
        ASSERT_TRUE(grid.SetFileRow(row, kestBulkLoad::NewDocumentRow, name, type, revision, status,
                                    QString::fromUtf8(r.number), QString::fromUtf8(r.description), project, path));
        grid.GetRowData(row)->GetRefInfo()->m_values = r.values;
    }
    const QByteArray notes = loadedBytes(data("notes.txt"));

    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_checkedInNames, (QStringList{"plate.tvrprt", "notes.txt", "table.doc"}))
        << reportText().toStdString();

    // The list each revision reached the vault with, in order.
    const auto standard = [](const char* number, const char* description) {
        return Properties{{"Number", number}, {"Description", description}, {"Revision", "A"},
                          {"Author", "ann"},  {"Project", ""},               {"Status", ""}};
    };
    const QMap<QString, Properties> sent{
        {"notes.txt", standard("N-300", "Assembly notes") + Properties{{"Material", "Paper"}, {"Finish", "Plain"}}},
        // The CAD document's own properties, its vault properties under their vault names.
        {"plate.tvrprt", standard("N-100", "Bracket plate") +
                             Properties{{"Material", "Brass"}, {"Count", "42"}, {"Finish", "Polished"}}},
        // The OLE document's own properties: neither standard nor mapped.
        {"table.doc",
         standard("N-200", "Side table") + Properties{{"Owner", "Zoë"}, {"Count", "42"}, {"Finish", "Oiled"}}},
    };
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const TestVaultDocument document = vaultDocument(it.key());
        ASSERT_EQ(document.Revisions.size(), 1) << it.key().toStdString();
        EXPECT_EQ(labelled(document.Revisions.last().Record.Properties), it.value()) << it.key().toStdString();
    }

    // What the documents hold now, as the readers find it.
    const MorvanePropToCustPropMap noMap;
    QStringList names, values;
    kestTavrinPropertyUtils cad(load->GetDocManagerApp(), &noMap, &vaultNames);
    cad.SetFile(data("plate.tvrprt"));
    ASSERT_TRUE(cad.GetAllProperties(&names, &values));
    const QMap<QString, QString> plate = byName(names, values);
    kestOlePropertyUtils ole(&noMap, &vaultNames);
    ole.SetFile(data("table.doc"));
    ASSERT_TRUE(ole.GetAllProperties(&names, &values));
    const QMap<QString, QString> table = byName(names, values);
    const struct
    {
        const char* property;
        const char* plate;
        const char* table;
    } written[] = {
        {"Number", "N-100", "N-200"},      {"Description", "Bracket plate", "Side table"},
        {"Revision", "A", "A"},            {"Author", "ann", "ann"},
        {"Project", "P", "P"},             {"Status", "", ""},
        {"Owner", "Brass", "Zoë"},         {"Wood", "<none>", "Oak"},
        {"Finish", "Polished", "Oiled"},   {"Count", "42", "42"},
    };
    for (const auto& w : written) {
        EXPECT_EQ(plate.value(QString::fromLatin1(w.property), QStringLiteral("<none>")), QString::fromUtf8(w.plate))
            << "plate.tvrprt " << w.property;
        EXPECT_EQ(table.value(QString::fromLatin1(w.property), QStringLiteral("<none>")), QString::fromUtf8(w.table))
            << "table.doc " << w.property;
    }
    EXPECT_EQ(loadedBytes(data("notes.txt")), notes) << "a plain file is sent as it is";
}
