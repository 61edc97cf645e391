// Shift+F10 asks the focus control for its context menu as the Menu key
// does: lists report their current row, controls with a menu of their own
// making hear the request, and a disabled control hears nothing.

#include "AppFixture.h"

#include "app/controls/kestCListCtrl.h"

#include <QListWidget>
#include <QTest>

class ContextMenuKeyTest : public AppTest
{
};

TEST_F(ContextMenuKeyTest, ShiftF10AsksTheFocusControlForItsMenuAtItsCurrentRow)
{
    QWidget window;
    auto* list = new kestCListCtrl(&window);
    list->InsertColumn(0, QStringLiteral("Name"));
    for (const char* name : {"ann", "bob", "carl"})
        list->InsertItem(list->GetItemCount(), QString::fromLatin1(name));
    auto* custom = new QListWidget(&window);
    custom->addItems({"one", "two"});
    custom->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setGeometry(0, 0, 300, 200);
    custom->setGeometry(0, 210, 300, 100);
    window.resize(300, 320);
    window.show();

    QList<int> rows;
    QObject::connect(list, &kestCListCtrl::ItemRightClicked, &window, [&](int item, const QPoint&) { rows << item; });
    int customAsked = 0;
    QObject::connect(custom, &QWidget::customContextMenuRequested, &window, [&] { ++customAsked; });

    const struct
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool asks;
    } keys[] = {
        {"Shift+F10", Qt::ShiftModifier, true},
        {"F10 alone", Qt::NoModifier, false},
        {"Ctrl+Shift+F10", Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto& key : keys) {
        rows.clear();
        customAsked = 0;
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_F10, key.modifiers);
        EXPECT_EQ(rows.size(), key.asks ? 1 : 0) << key.name;
        EXPECT_EQ(rows.value(0, -1), key.asks ? 2 : -1) << key.name;
        QTest::keyClick(custom, Qt::Key_F10, key.modifiers);
        EXPECT_EQ(customAsked, key.asks ? 1 : 0) << key.name;
    }

    // A disabled list is asked nothing.
    rows.clear();
    list->setEnabled(false);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(rows.isEmpty());
}
