#include "UiFixture.h"
#include "WatchedPipe.h"

#include "platform/ui/CDialog.h"
#include "platform/ui/ElidedLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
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

// What a tooltip shows, read as the toolkit reads it.
QString shownToolTip(const QString& tip)
{
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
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

// A cut name shows as it stands, and so does the whole of it in its tooltip.
TEST(PlainLabel, AnElidedNameAndItsToolTipShowItAsItStands)
{
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    QWidget window;
    auto* label = new QLabel(&window);
    label->setGeometry(10, 10, 120, 24);
    window.resize(200, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QString& name : namesLikeMarkup(pipe)) {
        SCOPED_TRACE(name.toStdString());
        const QString longName = name + QString(40, QLatin1Char('x'));
        SetElidedText(label, longName);
        EXPECT_EQ(ElidedLabelFullText(label), longName);
        ASSERT_NE(label->text(), longName);
        EXPECT_TRUE(longName.startsWith(label->text().chopped(1)));
        EXPECT_EQ(shownToolTip(label->toolTip()), longName);
        QToolTip::showText(label->mapToGlobal(QPoint(4, 4)), label->toolTip(), label);
        QTRY_VERIFY(QToolTip::isVisible());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                top->grab();
        QToolTip::hideText();
    }
    EXPECT_FALSE(pipe.wasOpened());
}
