// Fixture shapes of the icon, frame and cursor tests: solid boxes drawn by PIL and encoded by
// shapetool at test time, in a temporary folder that is the current folder for the test.
#pragma once
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace icon_test {

struct IconBox {
    std::string name;  // path of the shape file under the folder, either separator ("wnd\\a.shp")
    int width = 1, height = 1;
    uint32_t rgb = 0xFFFFFF;
    int hotX = 0, hotY = 0;
};

inline bool HaveIconFixtures() { return testing_support::HavePythonModule("PIL"); }

inline bool MakeIconBoxes(const std::string& folder, const std::vector<IconBox>& boxes) {
    std::vector<testing_support::BoxShape> shapes;
    for (const IconBox& b : boxes) shapes.push_back({folder + "/" + b.name, b.width, b.height, b.rgb, b.hotX, b.hotY});
    return testing_support::MakeBoxShapes(shapes);
}

// A temporary folder made the current folder (shape names resolve against it).
struct IconFolder {
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ScopedChdir> chdir = std::make_unique<testing_support::ScopedChdir>(dir.path());
};

}  // namespace icon_test
