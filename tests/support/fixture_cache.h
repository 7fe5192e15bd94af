// A cache of fixture files made by outside tools, kept in the build tree: a test that makes the
// same fixture as an earlier test (or an earlier run) copies the earlier result instead of
// starting the tool again. Only for fixtures a test builds on, never for the runs a test checks
// the tool by.
#pragma once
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

}  // namespace testing_support
