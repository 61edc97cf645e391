#pragma once
// For targets whose readers hand damaged compound documents to libgsf: what
// the library keeps of a damaged directory is its own leak, as with the
// compound-document target, so leaks are not reported here. Included once, by
// the target's own source.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
