#pragma once
// Advice for large blocks walked front to back. A block about to be filled
// may be backed with large pages, so filling it costs a few hundred page
// faults instead of one per 4 KiB. Advice only: nothing changes when the
// system refuses it.

#include <cstddef>

namespace LargeBlock {

void AdviseSequentialFill(void* data, std::size_t size);

// For a mapped file about to be read front to back: its pages are mapped in
// one call rather than faulted in one by one.
void AdviseSequentialRead(const void* data, std::size_t size);

} // namespace LargeBlock
