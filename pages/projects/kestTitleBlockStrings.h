/*
 * Named string-table ids, collected in one namespace so the page and its dialogs refer to each
 * message by name rather than by number. The numbers are not contiguous, so a new id cannot be
 * taken from its neighbours.
 */
#pragma once
// String ids the title-block page and its dialogs share.

namespace kestTitleBlockStrings {

inline constexpr unsigned int kPropertiesUnreadable = 163;
inline constexpr unsigned int kNothingMapped = 292;
inline constexpr unsigned int kNoBlockName = 299;
inline constexpr unsigned int kNoTitleBlockSelected = 300;
inline constexpr unsigned int kLastCannotMoveDown = 301;
inline constexpr unsigned int kFirstCannotMoveUp = 302;
inline constexpr unsigned int kGridHeader = 303;
inline constexpr unsigned int kOptionsIncomplete = 312;
inline constexpr unsigned int kEditedCaption = 313;
inline constexpr unsigned int kBlockNameTaken = 314;
inline constexpr unsigned int kSampleChanged = 339;
inline constexpr unsigned int kNothingToDelete = 340;
inline constexpr unsigned int kNothingToEdit = 341;
inline constexpr unsigned int kNoSpaceLeft = 344;

} // namespace kestTitleBlockStrings
