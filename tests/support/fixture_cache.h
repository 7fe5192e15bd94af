// A cache of fixture files made by outside tools, kept in the build tree: a test that makes the
// same fixture as an earlier test (or an earlier run) copies the earlier result instead of
// starting the tool again. Only for fixtures a test builds on, never for the runs a test checks
// the tool by.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Runs `argv` (never through a shell), a tool that writes the one file `output` from the files
// `inputs`, unless the cache holds the result of a run with the same arguments, the same tool
// program (path, size and modification time) and inputs of the same content; then the cached
// file is copied to `output` and 0 returned. A run that ends with status 0 and leaves `output`
// stores it. Returns the tool's exit status as RunTool does.
int RunToolCached(const std::vector<std::string>& argv, const std::string& output,
                  const std::vector<std::string>& inputs);

// As RunToolCached for a tool that writes several `files` (names within `folder`, which its
// arguments name) and prints what it made: a run with the same arguments (the folder aside), tool
// and inputs copies the kept files into `folder` and gives the kept printed text in *printed.
int RunToolCachedInto(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& files, const std::vector<std::string>& inputs,
                      std::string* printed);

// A box of one colour (RGB) as a shape file at `path` (either separator), with its hot spot.
struct BoxShape {
    std::string path;
    int width = 4, height = 4;
    uint32_t rgb = 0xFF0000;
    int hotX = 0, hotY = 0;
};

// Draws every box as a PNG beside its shape file (python3 with PIL, one run for all) and encodes
// each with the build tree's shapetool through the fixture cache. False when a step failed.
bool MakeBoxShapes(const std::vector<BoxShape>& shapes);

}  // namespace testing_support
