#pragma once
// The fair floor for a reader of the positional stream: a plain loop that
// builds the same QStrings from the same bytes, one allocation and one copy
// each, with nothing else a reader must do.

#include "PairedRatio.h"
#include "protocol/XMLStore.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace stringbaseline {

// Where the stream's non-empty texts lie, as (offset of the units, count of
// units). A text is marker 1 and an even byte count that the rest holds,
// followed by units that are all printable; anything else is taken as a
// four-byte value. The scan runs once, outside the timed loops.
inline std::vector<std::pair<qsizetype, int>> Locate(const QByteArray& bytes)
{
    std::vector<std::pair<qsizetype, int>> texts;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at + 8 <= size) {
        const qint32 marker = qFromLittleEndian<qint32>(data + at);
        const qint32 count = qFromLittleEndian<qint32>(data + at + 4);
        bool text = marker == 1 && count > 0 && count % 2 == 0 && count <= size - at - 8;
        for (qint32 i = 0; text && i < count; i += 2)
            text = qFromLittleEndian<quint16>(data + at + 8 + i) >= 0x20;
        if (!text) {
            at += 4;
            continue;
        }
        texts.emplace_back(at + 8, count / 2);
        at += 8 + count;
    }
    return texts;
}

inline void Build(const QByteArray& bytes, const std::vector<std::pair<qsizetype, int>>& texts,
                  std::vector<QString>& out)
{
    out.clear();
    out.reserve(texts.size());
    for (const auto& [offset, units] : texts) {
        QString text(units, Qt::Uninitialized);
        std::memcpy(text.data(), bytes.constData() + offset, size_t(units) * 2);
        out.push_back(std::move(text));
    }
}

// A store rewound for every round reads its bytes again and again, while
// its budget is meant for one reply: for as long as this lives, stores made
// get a budget no number of rounds runs through.
struct UnboundedBudget
{
    qint64 previous = ReplyBudget::Limit();
    UnboundedBudget() { ReplyBudget::SetLimit(std::numeric_limits<qint64>::max()); }
    ~UnboundedBudget() { ReplyBudget::SetLimit(previous); }
    UnboundedBudget(const UnboundedBudget&) = delete;
    UnboundedBudget& operator=(const UnboundedBudget&) = delete;
};

// A loaded store back at its first value, so the input is attached once,
// outside the timed loop.
inline void Rewind(XMLStore& store)
{
    const_cast<kestMemFile&>(store.Buffer()).Seek(0, CFile::begin);
}

// Times read(store) on the given bytes beside the loop that builds the same
// QStrings, both allocating and freeing within their step. The bytes are
// attached once, outside the timed loop; read returns false on a failure.
template <typename Read> void RunReader(benchmark::State& state, const QByteArray& bytes, Read read)
{
    const auto texts = Locate(bytes);
    const UnboundedBudget budget;
    XMLStore store(XMLStore::modeRead);
    store.AttachBytes(bytes);
    paired::Run(
        state,
        [&] {
            Rewind(store);
            return read(store);
        },
        [&] {
            std::vector<QString> built;
            Build(bytes, texts, built);
            benchmark::DoNotOptimize(built.data());
            return true;
        });
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["texts"] = double(texts.size());
}

} // namespace stringbaseline
