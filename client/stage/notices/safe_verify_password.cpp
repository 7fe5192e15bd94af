// The run-wide second-password state and the digit checks of the password requests.
#include "client/stage/notices/safe_verify_password.h"

#include <cstring>

namespace {

// Zeroes the run's digits when the program ends.
struct SafeVerifyRunHolder {
    // The digits live inside the holder so that its destructor can wipe them before their memory
    // is released.
    SafeVerifyRun run;
    ~SafeVerifyRunHolder() { WipeSafeVerifyDigits(run.password); }
};

}  // namespace

SafeVerifyRun& GetSafeVerifyRun() {
    // Built on the first call and destroyed at normal program exit. Callers share this one object
    // by reference.
    static SafeVerifyRunHolder holder;
    return holder.run;
}

void WipeSafeVerifyDigits(SafeVerifyDigits& digits) {
    volatile uint8_t* bytes = digits.digits.data();
    for (size_t k = 0; k < digits.digits.size(); ++k) bytes[k] = 0;
    *static_cast<volatile uint32_t*>(&digits.count) = 0;
}

bool ParseSafeVerifyDigits(const char* text, SafeVerifyDigits& out) {
    // Wiping first means that null, empty or overlong text also leaves no earlier digits behind.
    WipeSafeVerifyDigits(out);
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || length > kSafeVerifyMaxDigits) return false;
    for (size_t k = 0; k < length; ++k)
        if (text[k] < '0' || text[k] > '9') {
            WipeSafeVerifyDigits(out);
            return false;
        } else {
            out.digits[k] = uint8_t(text[k] - '0');
        }
    out.count = uint32_t(length);
    return true;
}

std::array<uint8_t, 4 * kSafeVerifyMaxDigits> SafeVerifyDigitField(const SafeVerifyDigits& digits) {
    std::array<uint8_t, 4 * kSafeVerifyMaxDigits> field{};
    // Digit k goes to byte 4k and the three bytes after it stay zero: "12" gives 1 0 0 0 2 0 0 0.
    for (size_t k = 0; k < digits.count && k < kSafeVerifyMaxDigits; ++k) field[4 * k] = digits.digits[k];
    return field;
}
