// Whether the tests run under AddressSanitizer: g++ says so with
// __SANITIZE_ADDRESS__, clang through __has_feature. Checks that cannot hold
// there (a memory cap, a bound on time) look at COGSMITH_WITH_ASAN.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define COGSMITH_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COGSMITH_WITH_ASAN 1
#endif
#endif
