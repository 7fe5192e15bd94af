// Golden pictures of RGB565 frames: 8-bit RGB (or palette) PNG files whose channels are the RGB565 values
// expanded by bit replication (so exact both ways), compared exactly. One copy for every test
// executable.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

bool WriteRgb565Png(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height);
bool ReadRgb565Png(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height);
// Compares with tests/data/<folder>/<name>.png; on a mismatch writes <name>-actual.png beside it.
// VEYRUN_UPDATE_GOLDEN=1 rewrites the expected picture instead.
::testing::AssertionResult MatchesGoldenPng(const std::string& folder, const std::string& name,
                                            const std::vector<uint16_t>& pixels, int width, int height);

}  // namespace testing_support
