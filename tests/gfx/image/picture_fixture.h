// Helpers of the picture tests: reference pictures made by outside tools (cjpeg, djpeg,
// jpegtran, PIL) through picture_reference.py, in the test's own folder.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace picture_test {

inline std::string Python() {
    // Debian's interpreter carries python3-pil even when another python3 comes first on PATH.
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

inline std::string Script() { return testing_support::SourceDir() + "/tests/gfx/image/picture_reference.py"; }

// Runs picture_reference.py with args; true on success.
inline bool Reference(std::vector<std::string> args) {
    args.insert(args.begin(), Script());
    args.insert(args.begin(), Python());
    return testing_support::RunTool(args) == 0;
}

inline bool HaveJpegTools() {
    return testing_support::HaveTool("cjpeg") && testing_support::HaveTool("djpeg") &&
           testing_support::HaveTool("jpegtran") && testing_support::RunTool({Python(), "-c", "pass"}) == 0;
}

inline bool HavePil() { return testing_support::RunTool({Python(), "-c", "import PIL"}) == 0; }

inline std::vector<uint8_t> Bytes(const std::string& path) { return testing_support::ReadBytes(path); }

}  // namespace picture_test
