#pragma once
// Checks a count read from outside bytes against what is left of the stream
// before anything is sized by it: a count the rest of the block cannot hold
// is a short read, raised as the stream's own error.

#include "protocol/XMLStore.h"

#include <QtGlobal>

class CArchive;

namespace kestStreamLimits {

// The least a positional string takes: its marker and its byte count.
inline constexpr qint64 kMinStringBytes = 8;
// The least a positional int takes.
inline constexpr qint64 kMinIntBytes = 4;

// Bytes of the loaded block not yet read.
qint64 Remaining(const XMLStore& store);

// Raises the store's short-read error when count items of at least minBytes
// each cannot fit in what is left. A count below 1 always fits.
void RequireItems(const XMLStore& store, qint64 count, qint64 minBytes);

// The same for an archive whose file knows its length; over a socket the
// length is unknown, and the caller must then grow item by item as they arrive.
// Raises the archive's end-of-file error. True when the count was checked
// against a known length, so it may size a store at once.
bool RequireItems(CArchive& archive, qint64 count, qint64 minBytes);

} // namespace kestStreamLimits
