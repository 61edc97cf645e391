#pragma once
// The looking program's looks at the disk: system calls on the paths it
// was given, each found written as records (see ShellLookRecords.h).

class RecordOut;

namespace DiskLook {

// For tests: a look at this path (a volume's root, a folder listed, an
// entry of a listing) never returns.
void HangAt(const char* path);

// Whether the root is a folder whose file system tells its sizes and, where
// `into`, what it holds.
void LookAtRoot(RecordOut& records, const char* path, bool into);

// Lists the folder `native` (or, where `only` is given, that one name in
// it, of no kind yet): every name first, then each name's look.
void ListFolder(RecordOut& records, const char* native, const char* only, unsigned options);

} // namespace DiskLook
