#pragma once
// Whether this test program runs under AddressSanitizer, whose allocator
// keeps blocks of its own (quarantine, red zones) and whose checks make the
// program's own work several times slower: the tests that measure memory or
// the window's time hold such a build to bounds of its own.

#if defined(__SANITIZE_ADDRESS__)
#define KEST_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEST_TEST_SANITIZED 1
#endif
#endif

