// The prefix sweep: every prefix of every sample, from 0 bytes to the whole sample, dispatched
// from a heap buffer of exactly its length (the sanitizers catch any read past it). Samples are
// those the local test server's independent encoder writes (loginserver.py --samples) and the
// dispatcher fuzz corpus; every built row must have one.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

using namespace stage_test;

namespace {

void ReadFolder(const std::string& folder, const std::string& prefix, std::map<std::string, std::vector<uint8_t>>& out) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            out[prefix + e->d_name] = testing_support::ReadBytes(folder + "/" + e->d_name);
        }
        closedir(dir);
    }
}

std::map<std::string, std::vector<uint8_t>> Samples() {
    static const std::map<std::string, std::vector<uint8_t>> samples = [] {
        std::map<std::string, std::vector<uint8_t>> all;
        testing_support::TempDir dir;
        std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
        EXPECT_EQ(testing_support::RunTool({"python3", server, "--samples", dir.path()}), 0);
        ReadFolder(dir.path(), "encoder/", all);
        EXPECT_FALSE(all.empty()) << "the encoder wrote no sample";
        ReadFolder(testing_support::SourceDir() + "/tests/fuzz/corpus/stage_dispatch", "corpus/", all);
        return all;
    }();
    return samples;
}

int IdOf(const std::vector<uint8_t>& sample) { return sample.size() >= 2 ? sample[0] | sample[1] << 8 : -1; }

}  // namespace

// Every row of the list has its handler and a sample, but the friend and mail rows, whose
// handlers client/social registers.
TEST(StagePrefixSweep, EveryRowHasAHandlerAndASample) {
    std::map<std::string, std::vector<uint8_t>> samples = Samples();
    ASSERT_FALSE(samples.empty());
    for (const StageMessageRow& row : StageMessageRows()) {
        if (row.area == StageArea::Social) continue;
        EXPECT_TRUE(row.built) << row.id << " " << row.handler << " has no handler";
        bool found = false;
        for (const auto& [name, bytes] : samples) found = found || IdOf(bytes) == row.id;
        EXPECT_TRUE(found) << row.id << " " << row.handler << " has no sample";
    }
}

TEST(StagePrefixSweep, SamplesThroughTheBuiltHandlers) {
    StageHarness harness;
    for (const auto& [name, sample] : Samples()) {
        for (size_t length = 0; length <= sample.size(); ++length)
            harness.Receive(std::vector<uint8_t>(sample.begin(), sample.begin() + long(length)));
    }
}

// Recording handlers on every row of the list, each with its row's minimum length: a prefix
// below the minimum is traced and reaches no handler, every longer one reaches it once.
TEST(StagePrefixSweep, RecordingHandlersOnEveryRow) {
    ClearRegisteredMessageHandlers();
    for (const StageMessageRow& row : StageMessageRows())
        ASSERT_TRUE(RegisterMessageHandler(row.id, RecordingHandler, row.minLength ? row.minLength : 2));
    StageHarness harness;
    for (const StageMessageRow& row : StageMessageRows()) {
        const size_t minimum = row.minLength ? row.minLength : 2;
        std::vector<uint8_t> sample(minimum + 8, 0x33);
        sample[0] = uint8_t(row.id);
        sample[1] = uint8_t(row.id >> 8);
        Calls().clear();
        for (size_t length = 0; length <= sample.size(); ++length) {
            uint32_t mark = GetTraceRing().Counter();
            harness.Receive(std::vector<uint8_t>(sample.begin(), sample.begin() + long(length)));
            std::vector<TraceEvent> traces = TracesSince(mark);
            if (length < minimum) {
                ASSERT_EQ(traces.size(), 1u) << row.id << " len " << length;
                EXPECT_EQ(traces[0].name, "NetEvent:shortPacket");
            } else {
                EXPECT_TRUE(traces.empty()) << row.id << " len " << length;
            }
        }
        EXPECT_EQ(Calls().size(), 9u) << row.id;
    }
    ClearRegisteredMessageHandlers();
}
