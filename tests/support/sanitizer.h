// Whether the test program runs under AddressSanitizer, whose quarantine of
// freed blocks and shadow memory make the resident size of a process no
// measure of what the code under test holds.
#pragma once

#include <gtest/gtest.h>

namespace regen::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSousAddressSanitizer = true;
#else
inline constexpr bool kSousAddressSanitizer = false;
#endif

}  // namespace regen::testing

// In a test that measures the process's resident memory: skipped, with the
// reason, under AddressSanitizer only.
#define REGEN_SAUTE_SOUS_ASAN()                                                        \
  if (::regen::testing::kSousAddressSanitizer) {                                       \
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the resident " \
                    "size does not measure what the cursor holds";                     \
  }
