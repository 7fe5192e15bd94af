// The second password entered during this program run: the run-wide flags and the digit buffer
// that requests 72, 73 and the change request read. The digits are never logged or traced; the
// buffer is zeroed when the server removes the password and when the program ends.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The most digits a password request has room for.
inline constexpr size_t kSafeVerifyMaxDigits = 33;

struct SafeVerifyDigits {
    uint32_t count = 0;
    std::array<uint8_t, kSafeVerifyMaxDigits> digits{};
};

struct SafeVerifyRun {
    // The password was accepted during this run.
    bool verified = false;
    // The digit buffer holds the password that was entered.
    bool entered = false;
    // The server removed the password during this run (system message 906).
    bool removed = false;
    SafeVerifyDigits password;
};
SafeVerifyRun& GetSafeVerifyRun();

// A text as password digits: 1 to 33 decimal digits, else false with `out` zeroed.
bool ParseSafeVerifyDigits(const char* text, SafeVerifyDigits& out);
// Zeroes a digit buffer so that the compiler cannot drop the writes.
void WipeSafeVerifyDigits(SafeVerifyDigits& digits);
// The 132-byte field of a request: each digit as a little-endian u32, zero after the count.
std::array<uint8_t, 4 * kSafeVerifyMaxDigits> SafeVerifyDigitField(const SafeVerifyDigits& digits);
