/*
 * Checks that cancelling a copy from its progress window stops SHFileOperation with
 * SHELL_OP_CANCELLED, marks the operation aborted and leaves the target folder empty. A factory
 * set for the test makes each progress window a CancelledByTheUser, which records the first
 * update's label and bar value and then cancels. A message box handler fails the test if any box
 * is asked. Both hooks are put back before the checks, so a failed check does not leave them set
 * for later tests.
 */
#include "app/Screenshot.h"
#include "platform/MessageBox.h"
#include "platform/ui/ShellFileProgressDialog.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window's Cancel, pressed while the first bytes are shown.
class CancelledByTheUser : public ShellFileProgressDialog
{
public:
    CancelledByTheUser(void* owner, unsigned int func, QString& label, int& value)
        : ShellFileProgressDialog(owner, func), label(label), value(value)
    {
    }
    bool Update(qint64 done, qint64 total, const QString& name) override
    {
        // The first Update fills the label and bar, so they are read before the cancel changes
        // anything.
        const bool goOn = ShellFileProgressDialog::Update(done, total, name);
        EXPECT_TRUE(goOn);
        label = Dialog()->labelText();
        value = Dialog()->value();
        Dialog()->show();
        SaveScreenshot(Dialog(), QStringLiteral("shell_copy_progress"));
        Dialog()->cancel();
        // Updating again after the cancel lets the copy learn of it through the value returned.
        return ShellFileProgressDialog::Update(done, total, name);
    }
    // These are references to the test's locals, which stay in scope until SHFileOperation has
    // returned.
    QString& label;
    int& value;
};

TEST(ShellFileProgressDialog, CancelStopsTheCopyAndLeavesNoPartialCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("from/parts")) && QDir().mkpath(dir.filePath("to")));
    for (const char* name : {"from/parts/a.bin", "from/parts/b.bin"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 2 << 20 is 2 MiB, so the two files make the 4 MiB the last check counts against.
        file.write(QByteArray(2 << 20, 'x'));
    }
    QString label;
    int value = -1;
    SetShellFileProgressFactory([&](void* owner, unsigned int func) -> std::unique_ptr<ShellFileProgress> {
        return std::make_unique<CancelledByTheUser>(owner, func, label, value);
    });
    const MessageBoxHandler oldBox = SetMessageBoxHandler([](const MessageBoxRequest&) {
        ADD_FAILURE() << "a cancel is no error";
        return IDOK;
    });
    SHFILEOPSTRUCT op;
    op.wFunc = FO_COPY;
    op.pFrom = {dir.filePath("from/parts")};
    op.pTo = {dir.filePath("to")};
    EXPECT_EQ(SHFileOperation(&op), SHELL_OP_CANCELLED);
    SetShellFileProgressFactory({});
    SetMessageBoxHandler(oldBox);
    EXPECT_TRUE(op.fAnyOperationsAborted);
    EXPECT_TRUE(QDir(dir.filePath("to")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(label.startsWith("Copying \"")) << label.toStdString();
    EXPECT_EQ(value, 250); // 1 MiB of 4
}

} // namespace
