#pragma once
// Item identifier lists: the shell's way of naming an item by the chain of
// items that lead to it from the desktop. A list is a run of items, each
// starting with its 16-bit little-endian byte count (the count included),
// ended by a zero count. A null QByteArray stands for "no list"; the empty
// list (the desktop itself) is the two zero bytes of the terminator.
//
// Items are addressed by their byte offset in the list. A count that is
// smaller than the count field or runs past the end ends the list there, so a
// damaged list is read as a shorter one, never past its bytes.

#include <QByteArray>
#include <QList>

using Pidl = QByteArray;

// The offset of the item that follows the one at `offset`; -1 for a null
// list or an offset that holds no item.
int PidlNext(const Pidl& list, int offset);
// The same, but -1 as well when the given item or the next one is the terminator.
int PidlNextItem(const Pidl& list, int offset);
// The byte counts of all items plus 2 for the terminator; 0 for a null list.
int PidlSize(const Pidl& list);
// The number of items; 0 for a null or empty list.
int PidlItemCount(const Pidl& list);
// A zero-filled block of `size` bytes.
Pidl PidlAlloc(int size);
// The whole list with its terminator; null for null.
Pidl PidlCopy(const Pidl& list);
// The items of `first` followed by the whole of `second`; a null first list counts as empty.
Pidl PidlConcat(const Pidl& first, const Pidl& second);
// The list cut before its last item, and the last item alone with its
// terminator; both null for a null list. Always true.
bool PidlSplitLast(const Pidl& list, Pidl* parent, Pidl* last);
// Cuts the list before its last item; false for a null or empty list.
bool PidlRemoveLast(Pidl& list);

// The items' contents (without their counts), outermost first.
QList<QByteArray> PidlItems(const Pidl& list);
// A list of the given items' contents.
Pidl PidlFromItems(const QList<QByteArray>& items);
