// Selects a character set for one test and goes back to Big5 (and lenient conversion) afterwards.
#pragma once
#include "engine/charset/charset.h"
#include "engine/util/text_convert.h"

namespace testing_support {

class ScopedCharSet {
public:
    explicit ScopedCharSet(int kind) { CharSetSelect(kind); }
    ~ScopedCharSet() {
        CharSetSelect(kCharSetBig5);
        SetStrictConversion(false);
    }
    ScopedCharSet(const ScopedCharSet&) = delete;
    ScopedCharSet& operator=(const ScopedCharSet&) = delete;
};

}  // namespace testing_support
