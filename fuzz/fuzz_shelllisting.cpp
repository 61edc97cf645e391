// A folder's listing as the look's process writes it, read as outside bytes:
// whatever the bytes, a listing taken names only names, lists nothing of a
// folder it could not open, and marks at most one entry as not answering,
// those after it as not asked, and only for a look that went silent.
//
// Input: byte 0 even, the rest is read as a whole listing; odd, as the
// records of a look that went silent.

#include "platform/ShellLook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool silent = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ShellLook::Listing listing;
    if (!ShellLook::ReadListing(bytes, &listing, silent)) {
        // Nothing of a listing refused is kept.
        if (!listing.entries.isEmpty() || listing.opened)
            __builtin_trap();
        return 0;
    }
    if (!listing.opened && !listing.entries.isEmpty())
        __builtin_trap();
    ShellLook::EntryAnswer last = ShellLook::EntryAnswer::Answered;
    for (const ShellLook::Entry& entry : listing.entries) {
        const QByteArray& name = entry.name;
        if (name.isEmpty() || name.size() > 255 || name.contains('/') || name.contains('\0') || name == "." ||
            name == "..")
            __builtin_trap();
        // Answered, then at most one not answering, then none asked.
        switch (entry.answer) {
        case ShellLook::EntryAnswer::Answered:
            if (last != ShellLook::EntryAnswer::Answered)
                __builtin_trap();
            break;
        case ShellLook::EntryAnswer::NotAnswering:
            if (!silent || last != ShellLook::EntryAnswer::Answered)
                __builtin_trap();
            break;
        case ShellLook::EntryAnswer::NotAsked:
            if (last == ShellLook::EntryAnswer::Answered)
                __builtin_trap();
            break;
        }
        // An entry not looked at holds nothing of a look.
        if (entry.answer != ShellLook::EntryAnswer::Answered &&
            (entry.looked || entry.reached || entry.contentsLooked || entry.mode != 0))
            __builtin_trap();
        last = entry.answer;
    }
    return 0;
}
