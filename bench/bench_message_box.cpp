// A box of a long list (the documents of a project to delete, one a line)
// at 1,000, 10,000 and 100,000 lines: made, shown and drawn, beside its
// floor: the text work no box of that text can do
// without, a document holding the text and each of its lines laid out once
// at the box's width. The counters give each median, the ratio to the floor
// and the growth from the size ten times smaller.

#include "PageBenchApplication.h"
#include "PairedGrowth.h"
#include "platform/ui/WidgetMessageBox.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString listText(int lines)
{
    QStringList list;
    list.reserve(lines + 1);
    list.append(QStringLiteral("Delete the project \"Plant\" and these documents?"));
    for (int i = 0; i < lines; ++i)
        list.append(QStringLiteral("Plant/Assembly %1/bracket-%1.tvrprt").arg(i, 6, 10, QLatin1Char('0')));
    return list.join(QLatin1Char('\n'));
}

// The box shown and drawn; the width its lines were given, or 0 where the
// box did not scroll its list as it must.
int showBox(const QString& text)
{
    std::unique_ptr<QMessageBox> box(
        CreateWidgetMessageBox({nullptr, text, QStringLiteral("Delete Project"), MB_OKCANCEL | MB_ICONQUESTION}));
    box->show();
    auto* shown = box->findChild<QPlainTextEdit*>(QStringLiteral("kest_msgbox_text"));
    if (!shown)
        return 0;
    box->repaint();
    return shown->verticalScrollBar()->maximum() > 0 ? shown->viewport()->width() : 0;
}

// The floor: the text held by a document, then each of its lines laid out
// once within width; the height they take.
qreal layEachLineOnce(const QString& text, int width)
{
    QTextDocument document;
    document.setPlainText(text);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document.defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

void BM_MessageBoxOfALongList(benchmark::State& state)
{
    PageBenchApplication();
    const QString text = listText(int(state.range(0)));
    const int width = showBox(text);
    if (width <= 0) {
        state.SkipWithError("the box did not scroll its list");
        return;
    }
    paired::Run(
        state, [&] { return showBox(text) == width; },
        [&] { return layEachLineOnce(text, width) > 0; });
    paired::SetGrowths(state, "box");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_MessageBoxOfALongList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
