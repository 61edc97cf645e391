#pragma once
// String ids the project page and its dialogs share.

namespace kestProjectStrings {

inline constexpr unsigned int kReadProjectsFailedForDialog = 113;
inline constexpr unsigned int kEmptyDescription = 116;
inline constexpr unsigned int kNoParentChosen = 117;
inline constexpr unsigned int kNoParent = 157;

} // namespace kestProjectStrings
