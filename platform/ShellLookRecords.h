#pragma once
// The records the looking program writes and the program reads as outside
// bytes, in the machine's own byte order (both run on it). Plain C++: the
// looking program links nothing of the program's.
//
// A listing: a head; a name record per listed name, then a mark that every
// name came; then a record of each name's look, in the same order, as it is
// made; and an end that tells a whole listing from one cut short. The names
// come first so that a look that goes silent on one entry still lists them
// all. A root's look is one record of two bytes.

#include <cstddef>
#include <cstdint>

namespace ShellLookRecords {

constexpr char kHead = 'H';
constexpr char kName = 'N';
constexpr char kNamesEnd = 'L';
constexpr char kLook = 'D';
constexpr char kEnd = 'Z';

// Each record's fields after its tag, in the order Fields visits them: a
// field added to a record is added to its struct and its Fields, and both
// sides and the record's size follow.
struct Head
{
    uint8_t opened = 0;
    int32_t error = 0;
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    template <typename Self, typename Visit> static constexpr void Fields(Self& r, Visit&& visit)
    {
        visit(r.opened), visit(r.error), visit(r.mode), visit(r.uid), visit(r.gid);
    }
};

// Followed by the name's bytes.
struct Name
{
    uint16_t size = 0;
    uint8_t type = 0;
    template <typename Self, typename Visit> static constexpr void Fields(Self& r, Visit&& visit)
    {
        visit(r.size), visit(r.type);
    }
};

// Looked at: the entry itself (lstat) and, where it is a link, what it
// leads to.
struct Look
{
    uint8_t flags = 0;
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t targetMode = 0;
    uint32_t targetUid = 0;
    uint32_t targetGid = 0;
    // What it leads to was last modified (st_mtime).
    int64_t modified = 0;
    template <typename Self, typename Visit> static constexpr void Fields(Self& r, Visit&& visit)
    {
        visit(r.flags), visit(r.mode), visit(r.uid), visit(r.gid);
        visit(r.targetMode), visit(r.targetUid), visit(r.targetGid), visit(r.modified);
    }
};

// The bytes a record's fields take, with no padding between them.
template <typename Record> constexpr size_t SizeOf()
{
    Record record;
    size_t size = 0;
    Record::Fields(record, [&size](const auto& field) { size += sizeof field; });
    return size;
}

constexpr int kMaxName = 255;

enum EntryFlag : uint8_t
{
    kLooked = 0x01,
    kReached = 0x02,
    kContents = 0x04,
    kHasSubfolder = 0x08,
    kHoldsShown = 0x10,
    kHoldsHidden = 0x20,
    // Its look found it of a kind the listing leaves out (its name came
    // with no kind).
    kLeftOut = 0x40,
};

// A root's look: whether it is a folder whose file system tells its sizes,
// and the EntryFlag bits of a look into it.
constexpr size_t kRootSize = 2;

// What a listing lists and looks at (ShellLook::ListOption).
enum ListOption : unsigned
{
    kListHidden = 0x1,
    kListFolders = 0x2,
    kListNonFolders = 0x4,
    kLookForSubfolders = 0x8,
    // For tests: every name is listed with no kind (DT_UNKNOWN), as some
    // file systems (FUSE ones among them) list them.
    kKindsUntold = 0x100,
};

// The first byte the looking program writes, once it runs and before any
// look that may not return: until it comes, the look has not begun, and its
// silence does not count.
constexpr char kStarted = 'S';

// What the looking program is asked, as its first argument after the
// common ones (see the program's main).
constexpr const char* kLookAtRoot = "root";
constexpr const char* kListFolder = "list";
constexpr const char* kLookAtEntry = "entry";

// For tests: how a listing's look goes wrong (ShellLook::BreakListingOf),
// passed to the looking program as the way, the separator and the folder.
constexpr const char* kBreakCut = "cut";
constexpr const char* kBreakGarbled = "garbled";
constexpr const char* kBreakOversized = "oversized";
constexpr const char* kBreakKilled = "killed";
constexpr char kBreakSeparator = ':';
// More than the program takes from one look (DetachedLook::kMaxBytes).
constexpr size_t kOversizedBytes = (size_t(64) << 20) + (size_t(1) << 20);

} // namespace ShellLookRecords
