// The prefix sweep of a library's own messages: every strict prefix of every sample of the given
// ids (the local test server's samples, made once per test process) dispatched into the stage
// from a heap buffer of exactly its length. A strict prefix is a message cut short: it must
// change nothing the test can see (the snapshot it takes before and after) and call no function
// of the window Lua. The whole sample is dispatched last and may change what it likes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"

namespace stage_test {

// Sweeps the samples of the ids through the harness; every id must have a sample. Failures are
// reported as test failures naming the sample and the prefix length.
void SweepMessagePrefixes(StageHarness& harness, std::span<const int> ids, const std::function<std::string()>& snapshot);

}  // namespace stage_test
