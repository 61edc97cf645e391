/*
 * Reads and builds item identifier lists by walking their byte counts. Every reader goes through
 * itemCount, which stops at the terminator or at any count that is too small or runs past the
 * bytes, so a damaged list reads as its valid prefix. The copy, concat, split and from-items
 * builders take that prefix and append a fresh two-byte zero terminator, so what they return is
 * well formed whatever follows the last valid item in the input.
 */
#include "platform/ItemIdList.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kCountBytes = 2;

// The byte count of the item at `offset`, or 0 where the list ends there:
// at the terminator, at a count too small to hold itself, or at one that
// runs past the end of the bytes.
int itemCount(const Pidl& list, int offset)
{
    if (offset < 0 || offset + kCountBytes > list.size())
        return 0;
    const int count = qFromLittleEndian<quint16>(list.constData() + offset);
    // A count of 0 or 1 stops the walk here just as the terminator does, so every walk moves
    // forward by at least two bytes and never loops on one offset.
    if (count < kCountBytes || offset + count > list.size())
        return 0;
    return count;
}

// The bytes of all items, without the terminator.
int itemsLength(const Pidl& list)
{
    int offset = 0;
    // Example: items of 5 and 3 bytes, then 00 00, give offsets 0, 5 and 8; the walk stops at 8
    // and returns 8, and PidlSize then gives 10.
    while (int count = itemCount(list, offset))
        offset += count;
    return offset;
}

Pidl terminated(QByteArray items)
{
    items.append(kCountBytes, '\0');
    return items;
}

} // namespace

int PidlNext(const Pidl& list, int offset)
{
    if (list.isNull())
        return -1;
    const int count = itemCount(list, offset);
    return count == 0 ? -1 : offset + count;
}

int PidlNextItem(const Pidl& list, int offset)
{
    const int next = PidlNext(list, offset);
    // A zero count at next means the terminator (or damaged bytes) follows the given item, so
    // there is no further item to return.
    return next < 0 || itemCount(list, next) == 0 ? -1 : next;
}

int PidlSize(const Pidl& list)
{
    return list.isNull() ? 0 : itemsLength(list) + kCountBytes;
}

int PidlItemCount(const Pidl& list)
{
    int items = 0;
    for (int offset = 0; int count = itemCount(list, offset); offset += count)
        ++items;
    return items;
}

Pidl PidlAlloc(int size)
{
    return Pidl(qMax(size, 0), '\0');
}

Pidl PidlCopy(const Pidl& list)
{
    return list.isNull() ? Pidl() : terminated(list.left(itemsLength(list)));
}

Pidl PidlConcat(const Pidl& first, const Pidl& second)
{
    // Written in place into one allocation: every child of a listed folder
    // is named this way.
    const int firstLength = itemsLength(first);
    const int secondLength = itemsLength(second);
    // Every byte is written below: the two copies fill firstLength + secondLength bytes and the
    // fill writes the last two.
    QByteArray items(firstLength + secondLength + kCountBytes, Qt::Uninitialized);
    char* out = std::copy_n(first.constData(), firstLength, items.data());
    out = std::copy_n(second.constData(), secondLength, out);
    std::fill_n(out, kCountBytes, '\0');
    return items;
}

bool PidlSplitLast(const Pidl& list, Pidl* parent, Pidl* last)
{
    if (list.isNull()) {
        *parent = Pidl();
        *last = Pidl();
        return true;
    }
    int offset = 0;
    int lastOffset = 0;
    while (int count = itemCount(list, offset)) {
        // For an empty list the loop never runs and lastOffset stays 0, so parent and last both
        // come out as the bare terminator.
        lastOffset = offset;
        offset += count;
    }
    *parent = terminated(list.left(lastOffset));
    *last = terminated(list.mid(lastOffset, offset - lastOffset));
    return true;
}

bool PidlRemoveLast(Pidl& list)
{
    // Checked here because PidlSplitLast on an empty list would leave it as it is and still return
    // true.
    if (list.isNull() || itemCount(list, 0) == 0)
        return false;
    Pidl parent;
    Pidl last;
    PidlSplitLast(list, &parent, &last);
    list = parent;
    return true;
}

QList<QByteArray> PidlItems(const Pidl& list)
{
    QList<QByteArray> items;
    int offset = 0;
    while (int count = itemCount(list, offset)) {
        items.append(list.mid(offset + kCountBytes, count - kCountBytes));
        offset += count;
    }
    return items;
}

Pidl PidlFromItems(const QList<QByteArray>& items)
{
    QByteArray bytes;
    for (const QByteArray& item : items) {
        char count[kCountBytes];
        // The stored count includes its own two bytes: a 3-byte item is written as 05 00 followed
        // by its bytes.
        qToLittleEndian(quint16(item.size() + kCountBytes), count);
        bytes.append(count, kCountBytes);
        bytes.append(item);
    }
    return terminated(bytes);
}
