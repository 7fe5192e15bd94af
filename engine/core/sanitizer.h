// VEYRUN_ADDRESS_SANITIZED is defined in builds with AddressSanitizer, whichever compiler made
// them (gcc defines __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer)).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VEYRUN_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEYRUN_ADDRESS_SANITIZED 1
#endif
#endif
