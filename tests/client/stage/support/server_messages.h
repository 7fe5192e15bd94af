// Server messages made by the local test server's encoders (tools/loginserver), which are written
// from the protocol's description apart from the client: its samples of every message, and
// messages a test asks for by id and values. Each set is one run of the server's encoder, kept in
// the build tree's fixture cache, so a test process starts Python at most once per set and a set
// asked before (by any test, in any run) is a copy.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stage_test {

// The local server's samples by file name ("367.bin", "367-1.bin", ...), made once per process.
const std::map<std::string, std::vector<uint8_t>>& ServerSamples();

// A message asked of the local server: its id and its values as a JSON object's text (the field
// names of tools/loginserver/game_messages.py; absent fields are zero).
struct ServerMessage {
    int id;
    std::string values = "{}";
};

// The messages from the id on, in the order asked. A refused one (no encoder, values it cannot
// encode) fails the test and the answer is empty.
std::vector<std::vector<uint8_t>> EncodeServerMessages(const std::vector<ServerMessage>& messages);
std::vector<uint8_t> EncodeServerMessage(int id, const std::string& values = "{}");

// The local server's decoder over request frames (with their length words, the out-id in bytes 2
// and 3): its output, one JSON line a frame (a request that breaks its layout lists
// "violations"). A decoder that does not run or fails fails the test.
std::string DecodeRequestFrames(const std::vector<std::vector<uint8_t>>& frames);

}  // namespace stage_test
