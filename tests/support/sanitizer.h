// Whether the test program runs under AddressSanitizer, whose quarantine of
// freed blocks and shadow memory make the resident size of a process no
// measure of what the code under test holds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace regen::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSousAddressSanitizer = true;
#else
inline constexpr bool kSousAddressSanitizer = false;
#endif

// The resident size of this process, in bytes.
inline std::size_t memoireResidente() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, residente = 0;
  statm >> total >> residente;
  return residente * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace regen::testing

// In a test that measures the process's resident memory: skipped, with the
// reason, under AddressSanitizer only.
#define REGEN_SAUTE_SOUS_ASAN()                                                        \
  if (::regen::testing::kSousAddressSanitizer) {                                       \
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the resident " \
                    "size does not measure what the cursor holds";                     \
  }
