// The suites' answering of modal dialogs: a script waits for its dialog
// however long the code before it keeps events flowing, leaves the wait
// windows alone, and an unscripted dialog fails its test instead of hanging.
#include "support/ModalDialogs.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// What a busy machine does before a dialog: events flow (a request's wait)
// for a while before the dialog runs. Timers posted before it fire here.
void spinFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(ModalDialogs, AScriptWaitsForItsDialogPastAWaitWindowAndOtherEvents)
{
    ModalDialogs modal;
    QDialog waitWindow;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("asked"));
    bool answeredWhileUp = false;
    modal.answerNext([&](QDialog* shown) {
        answeredWhileUp = shown == &dialog && shown->isVisible();
        shown->done(7);
    });
    // A wait window is modal by hand and shown without a loop of its own.
    waitWindow.setWindowModality(Qt::ApplicationModal);
    waitWindow.show();
    spinFor(50);
    waitWindow.hide();
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_TRUE(answeredWhileUp);
    EXPECT_EQ(modal.unanswered(), 0);
}

TEST(ModalDialogs, TypedScriptsSkipOtherDialogsAndLeftOpenIsCancelled)
{
    ModalDialogs modal;
    int plainSeen = 0;
    modal.answerNext<QDialog>([&](QDialog*) { ++plainSeen; });
    QDialog dialog;
    // The script leaves it open: cancelled so the test goes on.
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(plainSeen, 1);

    // whenUp belongs to its dialog alone and leaves the ending to the caller.
    QDialog mine;
    QDialog other;
    bool otherAnswered = false;
    modal.answerNext([&](QDialog* shown) { otherAnswered = shown == &other; });
    modal.whenUp(mine, [&] {
        EXPECT_EQ(other.exec(), int(QDialog::Rejected));
        mine.done(3);
    });
    EXPECT_EQ(mine.exec(), 3);
    EXPECT_TRUE(otherAnswered);
}

TEST(ModalDialogs, AnUnscriptedDialogFailsTheTestAtOnceAndAMissingOneAtTheEnd)
{
    ModalDialogs modal;
    modal.answerNext([](QDialog* shown) { shown->accept(); });
    QDialog first;
    EXPECT_EQ(first.exec(), int(QDialog::Accepted));
    QDialog second;
    second.setWindowTitle(QStringLiteral("nobody asked"));
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = second.exec(), "nobody asked");
    EXPECT_EQ(result, int(QDialog::Rejected));

    modal.answerNext([](QDialog*) {}, {}, true);
    EXPECT_EQ(modal.unanswered(), 0) << "an optional script is dropped";
    EXPECT_NONFATAL_FAILURE(
        {
            ModalDialogs scoped;
            scoped.answerNext([](QDialog*) {});
        },
        "never shown");
}
