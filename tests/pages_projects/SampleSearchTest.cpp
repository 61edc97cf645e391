// The sample-file search: the path checks, the picker, and the custom
// property names of CAD and OLE documents built here.

#include "app/AppFixture.h"
#include "app/Screenshot.h"

#include "pages/projects/kestSearchFileForProperties.h"
#include "platform/CompoundDocument.h"
#include "platform/ui/CFileDialog.h"
#include "readers/kestStorageFile.h"
#include "support/PropertySetBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

class SampleSearchTest : public AppTest
{
protected:
    void TearDown() override
    {
        SetFilePicker({});
        AppTest::TearDown();
    }

    QString document(const QString& name, const QStringList& properties)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(PropertySetBytes::WriteDocument(path, QByteArray(), QByteArray()));
        if (!properties.isEmpty()) {
            kestStorageFile file;
            EXPECT_TRUE(file.Open(path));
            for (const QString& property : properties)
                EXPECT_TRUE(file.SetProperty(property, property + " value"));
            EXPECT_TRUE(file.Commit());
            file.Close();
        }
        return path;
    }
    // Runs the dialog on the path with `act` once it is up.
    int run(kestSearchFileForProperties& search, const QString& path, std::function<void()> act)
    {
        search.m_strPath = path;
        QTimer::singleShot(0, &search, [&search, act] {
            act();
            if (search.isVisible())
                search.OnCmdMsg(IDCANCEL);
        });
        return search.DoModal();
    }
    QStringList texts() const
    {
        QStringList shown;
        for (const MessageBoxRequest& request : asked)
            shown << request.text;
        return shown;
    }
    static QString str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }

    QTemporaryDir m_dir;
};

TEST_F(SampleSearchTest, ReadsTheCustomPropertyNamesOfADocumentInBothModesAndLeavesTheFileAsItWas)
{
    const QString part = document("sample.tvrprt", {"PartNo", "Mass"});
    const QByteArray before = [&] {
        QFile f(part);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (int mode : {0, 1}) {
        kestSearchFileForProperties search(mode);
        const int result = run(search, part, [&] {
            EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPrompt),
                      str(mode == 0 ? 336 : 335));
            if (mode == 0)
                SaveScreenshot(&search, "sample_search_dialog");
            search.OnCmdMsg(IDOK);
        });
        EXPECT_EQ(result, IDOK) << mode;
        QStringList names = search.m_propertyNames;
        names.sort();
        EXPECT_EQ(names, QStringList({"Mass", "PartNo"})) << mode;
    }
    QFile after(part);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    kestSearchFileForProperties empty(0);
    EXPECT_EQ(run(empty, document("bare.tvrasm", {}), [&] { empty.OnCmdMsg(IDOK); }), IDOK);
    EXPECT_TRUE(empty.m_propertyNames.isEmpty());
}

TEST_F(SampleSearchTest, AnEmptyPathAMissingFileAndANonDocumentKeepTheDialogOpen)
{
    QFile text(m_dir.filePath("notes.tvrdrw"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text, no document");
    text.close();
    const QString missing = m_dir.filePath("gone.tvrprt");
    kestSearchFileForProperties search(0);
    const int result = run(search, QString(), [&] {
        search.OnCmdMsg(IDOK);
        search.SetDlgItemText(kestSearchFileForProperties::kPath, missing);
        search.OnCmdMsg(IDOK);
        search.SetDlgItemText(kestSearchFileForProperties::kPath, text.fileName());
        search.OnCmdMsg(IDOK);
        EXPECT_TRUE(search.isVisible());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(texts(), QStringList({str(295), str(296).arg(missing), str(352)}));
}

TEST_F(SampleSearchTest, BrowseOffersTheModesFilterAndTakesTheChosenPath)
{
    QList<kestFileDialogRequest> requests;
    QString chosen = "/samples/drawing.dwg";
    SetFilePicker([&](const kestFileDialogRequest& request) {
        requests.append(request);
        return chosen;
    });
    kestSearchFileForProperties search(2);
    run(search, "before.dxf", [&] {
        search.OnBrowse();
        EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPath), "/samples/drawing.dwg");
        chosen.clear();
        search.OnBrowse();
        EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPath), "/samples/drawing.dwg");
    });
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].Open);
    EXPECT_EQ(requests[0].DefaultExtension, "dwg");
    EXPECT_EQ(requests[0].Filter, "AutoCAD Drawing Files (*.dwg;*.dxf)|*.dwg; *.dxf||");
}

} // namespace
