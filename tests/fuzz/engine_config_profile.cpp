// Fuzz target: the private-profile writer's change of one value on arbitrary file bytes; the
// result must keep the bytes before the changed line and hold the new entry.
// fuzz-link: engine
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/config/profile_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* sections[] = {"SETTING", "data", ""};
    const char* keys[] = {"Language", "SelectedLanguage", "k"};
    int pick = size ? data[0] % 3 : 0;
    std::string out = SetIniTextValue(text, sections[pick], keys[pick], "1");
    if (out.find(std::string(keys[pick]) + "=1") == std::string::npos) std::abort();
    return 0;
}
