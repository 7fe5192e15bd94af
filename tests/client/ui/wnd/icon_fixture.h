// Fixture shapes of the icon, frame and cursor tests: solid boxes drawn by PIL and encoded by
// shapetool at test time, in a temporary folder that is the current folder for the test.
#pragma once
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace icon_test {

struct IconBox {
    std::string name;  // path of the shape file under the folder, either separator ("wnd\\a.shp")
    int width = 1, height = 1;
    uint32_t rgb = 0xFFFFFF;
    int hotX = 0, hotY = 0;
};

inline bool HaveIconFixtures() { return testing_support::HavePythonModule("PIL"); }

inline const char* kIconDrawBoxes = R"PY(
import sys
from PIL import Image
for spec in sys.argv[1:]:
    path, w, h, rgb = spec.split('|')
    rgb = int(rgb, 16)
    Image.new('RGBA', (int(w), int(h)), (rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 255)).save(path)
)PY";

inline std::string IconBoxPath(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

inline bool MakeIconBoxes(const std::string& folder, const std::vector<IconBox>& boxes) {
    std::vector<std::string> args = {"python3", "-c", kIconDrawBoxes};
    for (const IconBox& b : boxes) {
        const std::string path = IconBoxPath(folder, b.name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        char rgb[16];
        std::snprintf(rgb, sizeof rgb, "%06X", b.rgb & 0xFFFFFF);
        args.push_back(path + ".png|" + std::to_string(b.width) + "|" + std::to_string(b.height) + "|" + rgb);
    }
    if (testing_support::RunTool(args) != 0) return false;
    const std::string tool = testing_support::BuiltTool("shapetool");
    for (const IconBox& b : boxes) {
        const std::string path = IconBoxPath(folder, b.name);
        if (testing_support::RunTool({tool, "encode", "--hotspot", std::to_string(b.hotX) + "," + std::to_string(b.hotY),
                                      path, path + ".png"}) != 0)
            return false;
    }
    return true;
}

// A temporary folder made the current folder (shape names resolve against it).
struct IconFolder {
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ScopedChdir> chdir = std::make_unique<testing_support::ScopedChdir>(dir.path());
};

}  // namespace icon_test
