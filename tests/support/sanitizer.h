// Whether this build runs under AddressSanitizer, for the tests that need
// it to see a fault (a plain build cannot catch a use after free).
#pragma once

namespace pagelark::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace pagelark::test

// Skips the running test in a build without AddressSanitizer.
#define SKIP_WITHOUT_ADDRESS_SANITIZER()                                           \
  do {                                                                             \
    if (!pagelark::test::kAddressSanitizer)                                        \
      GTEST_SKIP() << "needs AddressSanitizer (configure -DPAGELARK_SANITIZE=ON)"; \
  } while (0)
