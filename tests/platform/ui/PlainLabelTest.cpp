#include "UiFixture.h"
#include "WatchedPipe.h"

#include "platform/ui/CDialog.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/PlainToolkitTexts.h"
#include "platform/ui/ShellFileProgressDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace {

// Names as a share or the server may give them.
QStringList namesLikeMarkup(const WatchedPipe& pipe)
{
    return {
        QStringLiteral("\"a<b>c.tvrprt\" is checked out"),
        QStringLiteral("/mnt/share/<img src=\"%1\">/bracket.tvrasm").arg(pipe.path()),
        QStringLiteral("<a href=\"file:///etc/passwd\">release</a> &amp; review"),
    };
}

} // namespace

// A label of a dialog shows a name as it stands, however it is given, and
// reads nothing a tag in it names.
TEST(PlainLabel, ADialogsLabelShowsANameAsItStands)
{
    UseTestResources();
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    CDialog dialog(500);
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* label = dialog.GetDlgItemAs<QLabel>(1120);
    ASSERT_NE(label, nullptr);
    const std::function<void(const QString&)> ways[] = {
        [&](const QString& text) { dialog.SetDlgItemText(1120, text); },
        [&](const QString& text) { label->setText(text); },
    };
    for (const QString& name : namesLikeMarkup(pipe)) {
        for (const auto& setText : ways) {
            SCOPED_TRACE(name.toStdString());
            setText(name);
            dialog.grab();
            EXPECT_EQ(label->text(), name);
            // Every character of it takes its room: no tag is hidden.
            EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(name));
        }
    }
    EXPECT_FALSE(pipe.wasOpened());
}

// A cut name, and a name in a tooltip, whether the tooltip is a widget's
// own or a cell's of a table, show as they stand.
TEST(PlainLabel, CutNamesAndToolTipsShowANameAsItStands)
{
    InstallPlainToolkitTexts();
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    QWidget window;
    auto* label = new QLabel(&window);
    label->setGeometry(10, 10, 120, 24);
    QStandardItemModel cells(1, 1);
    auto* table = new QTableView(&window);
    table->setModel(&cells);
    table->setGeometry(10, 40, 300, 120);
    window.resize(340, 180);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QString& name : namesLikeMarkup(pipe)) {
        SCOPED_TRACE(name.toStdString());
        const QString longName = name + QString(40, QLatin1Char('x'));
        SetElidedText(label, longName);
        EXPECT_EQ(ElidedLabelFullText(label), longName);
        ASSERT_NE(label->text(), longName);
        EXPECT_TRUE(longName.startsWith(label->text().chopped(1)));
        cells.setData(cells.index(0, 0), longName, Qt::ToolTipRole);

        const QRect cell = table->visualRect(cells.index(0, 0));
        const struct
        {
            QWidget* widget;
            QPoint at;
        } pointedAt[] = {{label, QPoint(4, 4)}, {table->viewport(), cell.center()}};
        for (const auto& pointed : pointedAt) {
            QHelpEvent help(QEvent::ToolTip, pointed.at, pointed.widget->mapToGlobal(pointed.at));
            QCoreApplication::sendEvent(pointed.widget, &help);
            ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 30000));
            QLabel* tip = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowType() == Qt::ToolTip)
                    tip = qobject_cast<QLabel*>(top);
            ASSERT_NE(tip, nullptr);
            tip->grab();
            EXPECT_EQ(tip->text(), longName);
            // The tooltip wraps what looks like markup, so its width tells
            // nothing; what it holds is read plainly or not at all.
            EXPECT_EQ(tip->textFormat(), Qt::PlainText);
            QToolTip::hideText();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
        }
    }
    EXPECT_FALSE(pipe.wasOpened());
}

// The name of the file a copy is at shows as it stands in its progress.
TEST(PlainLabel, ACopysProgressShowsTheNameAsItStands)
{
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    for (const QString& name : namesLikeMarkup(pipe)) {
        SCOPED_TRACE(name.toStdString());
        ShellFileProgressDialog progress(nullptr, FO_COPY);
        EXPECT_TRUE(progress.Update(1, 4, name));
        progress.Dialog()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(progress.Dialog()));
        progress.Dialog()->grab();
        auto* label = progress.Dialog()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const QString shown = QStringLiteral("Copying \"%1\"...").arg(name);
        EXPECT_EQ(label->text(), shown);
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(shown));
    }
    EXPECT_FALSE(pipe.wasOpened());
}

// A message box the toolkit opens by itself (a file dialog's question
// about a file that exists) shows the file's name as it stands.
TEST(PlainLabel, AToolkitsOwnMessageBoxShowsANameAsItStands)
{
    InstallPlainToolkitTexts();
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    for (const QString& name : namesLikeMarkup(pipe)) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Save As"), text, QMessageBox::Yes | QMessageBox::No);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.grab();
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_FALSE(pipe.wasOpened());
}
