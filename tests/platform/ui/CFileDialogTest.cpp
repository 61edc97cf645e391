#include "platform/ui/CFileDialog.h"

#include "UiFixture.h"
#include "app/Screenshot.h"
#include "platform/SystemFileName.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/RawFileNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The framework's filters become the toolkit's: each kind once with its
// patterns in brackets, whether or not the text already names them.
TEST(CFileDialog, FiltersShowEachKindsPatternsOnce)
{
    const struct
    {
        const char* filter;
        const char* shown;
    } cases[] = {
        {"Log Files (*.log)|*.log|All Files (*.*)|*.*||", "Log Files (*.log);;All Files (*.*)"},
        {"Log Files|*.log||", "Log Files (*.log)"},
        {"Drawings (*.tvrdrw;*.dxf)|*.tvrdrw;*.dxf||", "Drawings (*.tvrdrw *.dxf)"},
        {"Drawings|*.tvrdrw;*.dxf||", "Drawings (*.tvrdrw *.dxf)"},
        // Brackets that are no patterns stay text, and the patterns follow.
        {"Reports (2026)|*.txt||", "Reports (2026) (*.txt)"},
        {"Parts (*.tvrprt)|*.tvrasm||", "Parts (*.tvrprt) (*.tvrasm)"},
        {"|*.log|Text|*.txt||", "Text (*.txt)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolkitNameFilters(QString::fromUtf8(c.filter)), QString::fromUtf8(c.shown)) << c.filter;
}

// The dialog's answer comes in text, decoded from the system's bytes: a
// chosen file or folder whose name is no UTF-8 text has lost its bytes, and
// its path in text names another file or none. Such an answer is refused
// with a box that says why; the dialog answers as if cancelled.
TEST(CFileDialog, AChosenPathWhoseNameTheProgramCannotHoldIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto cleanup = qScopeGuard([&dir] { RemoveRawTree(QFile::encodeName(dir.path())); });
    MakeRawEntry(dir.path(), "good.log", false);
    MakeRawEntry(dir.path(), "bad\xff.log", false);
    MakeRawEntry(dir.path(), "logs\xfe", true);
    const QString lost(QChar::ReplacementCharacter);
    const struct
    {
        const char* what;
        bool open;
        QString chosen;
        bool refused;
        const char* screenshot;
    } cases[] = {
        {"a good file", true, dir.filePath("good.log"), false, nullptr},
        {"a file whose name is no text", true, dir.filePath("bad" + lost + ".log"), true,
         "file_dialog_name_not_text"},
        {"a new file in a folder whose name is no text", false, dir.filePath("logs" + lost + "/new.log"),
         true, nullptr},
    };
    for (const auto& c : cases) {
        ScriptedMessageBoxes boxes;
        SetFilePicker([&c](const kestFileDialogRequest&) { return c.chosen; });
        const auto restore = qScopeGuard([] { SetFilePicker({}); });
        CFileDialog dialog(c.open, QStringLiteral("log"));
        EXPECT_EQ(dialog.DoModal(), c.refused ? IDCANCEL : IDOK) << c.what;
        EXPECT_EQ(dialog.GetPathName(), c.refused ? QString() : c.chosen) << c.what;
        if (!c.refused) {
            EXPECT_TRUE(boxes.asked.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.asked.size(), 1) << c.what;
        EXPECT_EQ(boxes.asked[0].text, SystemFileName::RefusalText(c.chosen)) << c.what;
        EXPECT_EQ(boxes.asked[0].type, unsigned(MB_OK | MB_ICONSTOP)) << c.what;
        if (c.screenshot) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(boxes.asked[0]));
            box->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QLatin1String(c.screenshot)).isEmpty());
        }
    }
}
