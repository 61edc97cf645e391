#pragma once
// The client's own failure codes, shared by every operation that reports
// one, so a code means the same thing wherever it is set.

namespace kestReplyCodes {

// Out of memory, or arguments missing where a list must hold something.
inline constexpr int kMemory = 1;
inline constexpr int kNoArguments = 1;
// Arguments or a body the request cannot carry.
inline constexpr int kInvalidRequest = 13;
// A connection that broke or an answer that did not arrive whole.
inline constexpr int kCommunication = 40;
// The server's answer "busy, ask again".
inline constexpr int kBusy = 48;
// A list whose values did not all arrive.
inline constexpr int kShortValues = 44;

} // namespace kestReplyCodes
