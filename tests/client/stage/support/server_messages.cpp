// The local server's messages, through its bundle output and the fixture cache.
#include "tests/client/stage/support/server_messages.h"

#include <dirent.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace stage_test {

namespace {

std::string ServerFolder() { return testing_support::SourceDir() + "/tools/loginserver"; }

// Every Python file of the server: a change to any of them makes new messages.
std::vector<std::string> ServerSources() {
    std::vector<std::string> files;
    if (DIR* folder = opendir(ServerFolder().c_str())) {
        while (dirent* e = readdir(folder)) {
            const std::string name = e->d_name;
            // The size test also keeps size() - 3 from wrapping on names shorter than the suffix.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0) files.push_back(ServerFolder() + "/" + name);
        }
        closedir(folder);
    }
    // readdir gives names in no fixed order; sorting hands RunServer the same list each time. A
    // folder that does not open gives an empty list.
    std::sort(files.begin(), files.end());
    return files;
}

// The named messages of a bundle file (u16 name length, name, u32 length, bytes); false when the
// file is cut or malformed.
bool ReadBundle(const std::vector<uint8_t>& data, std::vector<std::pair<std::string, std::vector<uint8_t>>>* out) {
    // One entry traced from offset 0: with a 5-byte name and 3 bytes of data, the name is at 2,
    // the u32 at 7, the data at 11 and the next entry at 14. An empty file counts as whole.
    size_t at = 0;
    auto u16 = [&](size_t p) { return size_t(data[p] | data[p + 1] << 8); };
    auto u32 = [&](size_t p) { return size_t(data[p]) | size_t(data[p + 1]) << 8 | size_t(data[p + 2]) << 16 | size_t(data[p + 3]) << 24; };
    while (at < data.size()) {
        if (data.size() - at < 2) return false;
        const size_t nameLength = u16(at);
        // The checks compare with the bytes that remain instead of adding to the offset, so a huge
        // length cannot wrap round and pass; each check keeps the next subtraction from going
        // below zero.
        if (data.size() - at - 2 < nameLength + 4) return false;
        std::string name(data.begin() + long(at + 2), data.begin() + long(at + 2 + nameLength));
        const size_t length = u32(at + 2 + nameLength);
        const size_t start = at + 6 + nameLength;
        if (data.size() - start < length) return false;
        out->emplace_back(std::move(name), std::vector<uint8_t>(data.begin() + long(start), data.begin() + long(start + length)));
        at = start + length;
    }
    return true;
}

// One run of the server (or its cached result) with these arguments before the output file.
bool RunServer(std::vector<std::string> arguments, std::vector<std::string> inputs,
               std::vector<std::pair<std::string, std::vector<uint8_t>>>* out) {
    testing_support::TempDir dir;
    const std::string output = dir / "messages.bin";
    std::vector<std::string> argv = {"python3", ServerFolder() + "/loginserver.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(output);
    for (const std::string& source : ServerSources()) inputs.push_back(source);
    const int status = testing_support::RunToolCached(argv, output, inputs);
    EXPECT_EQ(status, 0) << "the local server refused to encode (" << argv[2] << ")";
    if (status != 0) return false;
    const bool whole = ReadBundle(testing_support::ReadBytes(output), out);
    EXPECT_TRUE(whole) << "the local server's message file is malformed";
    return whole;
}

}  // namespace

const std::map<std::string, std::vector<uint8_t>>& ServerSamples() {
    // Filled on the first call and not again: after a failed run, later callers get whatever was
    // read without a new failure.
    static const std::map<std::string, std::vector<uint8_t>> samples = [] {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        RunServer({"--samples-bundle"}, {}, &entries);
        return std::map<std::string, std::vector<uint8_t>>(entries.begin(), entries.end());
    }();
    return samples;
}

std::vector<std::vector<uint8_t>> EncodeServerMessages(const std::vector<ServerMessage>& messages) {
    testing_support::TempDir dir;
    const std::string spec = dir / "messages.json";
    std::string json = "[";
    // The size is 1 only while json holds just the bracket, so the first message gets no comma.
    // values is pasted in as it stands and must already be valid JSON.
    for (const ServerMessage& m : messages)
        json += (json.size() > 1 ? ",\n" : "\n") + std::string("{\"message\": ") + std::to_string(m.id) +
                ", \"values\": " + m.values + "}";
    testing_support::WriteFile(spec, json + "\n]\n");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    // Sized before the run, so a failure still answers one empty vector per message and
    // EncodeServerMessage can call front().
    std::vector<std::vector<uint8_t>> out(messages.size());
    // The spec is listed as an input too, because the arguments carry only its path and not the
    // values in it.
    if (!RunServer({"--encode-messages", spec}, {spec}, &entries)) return out;
    EXPECT_EQ(entries.size(), messages.size());
    // Answers are matched to messages by position, not by name; the double bound keeps a count
    // mismatch from running past either list.
    for (size_t i = 0; i < entries.size() && i < out.size(); ++i) out[i] = std::move(entries[i].second);
    return out;
}

std::vector<uint8_t> EncodeServerMessage(int id, const std::string& values) {
    return EncodeServerMessages({{id, values}}).front();
}

std::string DecodeRequestFrames(const std::vector<std::vector<uint8_t>>& frames) {
    std::string lines;
    for (const std::vector<uint8_t>& frame : frames) {
        // The id sits in bytes 2 and 3, low byte first: 6F 01 gives 111 + 256 = 367. A shorter
        // frame fails the test and is left out of the decoder's input.
        if (frame.size() < 4) {
            ADD_FAILURE() << "a request frame of " << frame.size() << " bytes";
            continue;
        }
        lines += std::to_string(frame[2] | frame[3] << 8) + " " + testing_support::Hex(frame.data(), frame.size()) + "\n";
    }
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    EXPECT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    return decoded;
}

}  // namespace stage_test
