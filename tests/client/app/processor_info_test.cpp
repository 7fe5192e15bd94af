// Processor identification: this machine against the kernel's /proc/cpuinfo and its cache
// folders, and recorded leaf values of older processors (from the vendors' published CPUID
// documentation) through the injectable leaf reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/cpu/processor_info.h"
#include "engine/core/clock.h"
#include "tests/support/test_support.h"

namespace {

// The first processor's block of /proc/cpuinfo as name -> value.
std::map<std::string, std::string> CpuinfoFirstBlock() {
    std::map<std::string, std::string> out;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
        name.erase(name.find_last_not_of(" \t") + 1);
        out[name] = value;
    }
    return out;
}

std::string CpuTrim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(ProcessorInfo, ThisMachineAgreesWithTheKernel) {
#if !defined(__i386__) && !defined(__x86_64__)
    GTEST_SKIP() << "not an x86 processor";
#endif
    const auto cpu = CpuinfoFirstBlock();
    if (!cpu.count("vendor_id")) GTEST_SKIP() << "no /proc/cpuinfo";
    ProcessorInfo info;
    IdentifyProcessor(info);
    EXPECT_EQ(info.vendorText, cpu.at("vendor_id"));
    EXPECT_EQ(info.DisplayFamily(), std::stoi(cpu.at("cpu family")));
    EXPECT_EQ(info.DisplayModel(), std::stoi(cpu.at("model")));
    EXPECT_EQ(info.stepping, std::stoi(cpu.at("stepping")));
    std::set<std::string> flags;
    std::istringstream words(cpu.count("flags") ? cpu.at("flags") : "");
    for (std::string w; words >> w;) flags.insert(w);
    // Under a hypervisor the kernel's boot-time brand may differ from what user space reads
    // (this machine: "AMD EPYC" against "Oxide Virtual Turin-like Processor").
    if (cpu.count("model name") && !flags.count("hypervisor")) {
        EXPECT_EQ(CpuTrim(info.brand), CpuTrim(cpu.at("model name")));
    }
    EXPECT_FALSE(info.brand.empty());
    const struct {
        const char* flag;
        uint32_t feature;
    } kFlags[] = {{"fpu", kCpuFpu}, {"tsc", kCpuTsc}, {"mmx", kCpuMmx}, {"sse", kCpuSse},
                  {"sse2", kCpuSse2}, {"cmov", kCpuCmov}, {"ht", kCpuHtt}, {"pni", kCpuSse3}};
    for (const auto& f : kFlags) EXPECT_EQ(info.Has(f.feature), flags.count(f.flag) == 1) << f.flag;
    if (flags.count("tsc")) {
        EXPECT_GT(info.clockMhz, 0);
    }
    // The kernel's cache folders, where the machine has them.
    const std::string base = "/sys/devices/system/cpu/cpu0/cache";
    for (int i = 0; i < 8; ++i) {
        const std::string dir = base + "/index" + std::to_string(i);
        if (!std::filesystem::exists(dir + "/size")) continue;
        const std::string level = CpuTrim(testing_support::ReadFile(dir + "/level").substr(0, 1));
        const std::string type = testing_support::ReadFile(dir + "/type");
        const int kb = std::stoi(testing_support::ReadFile(dir + "/size"));
        int* const found = level == "1" ? (type.rfind("Data", 0) == 0 ? &info.l1DataKb
                                           : type.rfind("Instruction", 0) == 0 ? &info.l1CodeKb : nullptr)
                           : level == "2" ? &info.l2Kb : level == "3" ? &info.l3Kb : nullptr;
        if (!found) continue;
        // The kernel reads the last level from the cache-topology leaf, the size shared by one
        // core complex; the extended leaf that is read here may give the whole package's (this
        // machine's hypervisor: 64 MB against 8 MB).
        if (level == "3" && info.vendorText == "AuthenticAMD") {
            EXPECT_GE(*found, kb) << "cache index " << i;
        } else {
            EXPECT_EQ(*found, kb) << "cache index " << i;
        }
    }
}

// Recorded leaves; a leaf that is not recorded reads as zeros (as a processor answers above
// its highest leaf with the highest one's values, the decoder asks the ranges first).
struct RecordedCpu {
    std::map<uint32_t, CpuidRegisters> leaves;
    ProcessorProbe Probe(uint64_t tscStep = 0) const {
        ProcessorProbe p;
        p.leaf = [this](uint32_t leaf, uint32_t, CpuidRegisters& out) {
            auto it = leaves.find(leaf);
            out = it == leaves.end() ? CpuidRegisters{} : it->second;
            return true;
        };
        auto counter = std::make_shared<uint64_t>(0);
        p.timeStamp = [counter, tscStep] { return *counter += tscStep; };
        return p;
    }
};

// Vendor text words in leaf 0's order: ebx, edx, ecx.
CpuidRegisters CpuLeaf0(uint32_t highest, const char (&vendor)[13]) {
    auto word = [&](int i) {
        return uint32_t(uint8_t(vendor[i])) | uint32_t(uint8_t(vendor[i + 1])) << 8 |
               uint32_t(uint8_t(vendor[i + 2])) << 16 | uint32_t(uint8_t(vendor[i + 3])) << 24;
    };
    return {highest, word(0), word(8), word(4)};
}

// A clock that moves one millisecond at every reading (the busy wait ends).
class TickingClock : public ManualClock {
public:
    uint64_t MonotonicNanoseconds() override {
        Advance(1);
        return ManualClock::MonotonicNanoseconds();
    }
};

class ProcessorRecorded : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&clock_); }
    void TearDown() override { SetClockSource(nullptr); }
    TickingClock clock_;
};

TEST_F(ProcessorRecorded, OldProcessorsWithoutBrandLeavesTakeTheirModelNames) {
    // AMD K6-III (family 5, model 9, stepping 1): features fpu, vme, de, pse, tsc, msr, mce, cx8,
    // pge, mmx; the recording stops at extended leaf 0x80000001 (3DNow!).
    RecordedCpu k6;
    k6.leaves[0] = CpuLeaf0(1, "AuthenticAMD");
    k6.leaves[1] = {0x591, 0, 0, 0x008021BF};
    k6.leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
    k6.leaves[0x80000001u] = {0x591, 0, 0, 0x808029BF};
    ProcessorInfo info;
    IdentifyProcessor(info, k6.Probe());
    EXPECT_EQ(info.vendorIndex, 0);
    EXPECT_STREQ(info.VendorName(), "Advanced Micro Devices");
    EXPECT_EQ(info.brand, "K6-III");
    EXPECT_TRUE(info.Has(kCpu3DNow));
    EXPECT_TRUE(info.Has(kCpuMmx | kCpuSse));
    EXPECT_FALSE(info.Has(kCpuSse));
    EXPECT_EQ(info.serial, "");
    // Cyrix 6x86 (family 5, model 2): an FPU and nothing else, no extended leaves.
    RecordedCpu cyrix;
    cyrix.leaves[0] = CpuLeaf0(1, "CyrixInstead");
    cyrix.leaves[1] = {0x520, 0, 0, 0x1};
    IdentifyProcessor(info, cyrix.Probe());
    EXPECT_EQ(info.vendorIndex, 4);
    EXPECT_EQ(info.brand, "Cx6x86");
    EXPECT_EQ(info.clockMhz, 0);  // no time-stamp counter
    EXPECT_EQ(info.l1DataKb, -1);
}

TEST_F(ProcessorRecorded, APentiumIIIWithTheSerialNumberAndCacheDescriptors) {
    // Pentium III (Katmai: family 6, model 7, stepping 2) with the serial-number feature; leaf 2
    // as Intel documents it for this part: 0x43 (512 KB L2), 0x08 (16 KB code), 0x0C (16 KB data).
    RecordedCpu p3;
    p3.leaves[0] = CpuLeaf0(3, "GenuineIntel");
    p3.leaves[1] = {0x672, 0, 0, 0x0387FBFF};
    p3.leaves[2] = {0x03020101, 0, 0, 0x0C040843};
    p3.leaves[3] = {0, 0, 0x12345678, 0x9ABCDEF0};
    ProcessorInfo info;
    IdentifyProcessor(info, p3.Probe(25000));
    EXPECT_EQ(info.vendorIndex, 1);
    EXPECT_EQ(info.brand, "Pentium III (0.25 micron)");
    EXPECT_EQ(info.serial, "0000-0672-9abc-def0-1234-5678");
    EXPECT_EQ(info.l1CodeKb, 16);
    EXPECT_EQ(info.l1DataKb, 16);
    EXPECT_EQ(info.l2Kb, 512);
    EXPECT_EQ(info.l3Kb, -1);
    EXPECT_TRUE(info.Has(kCpuSerial));
    EXPECT_FALSE(info.Has(kCpu3DNow));  // no extended features for Intel
    // The counter moved 25,000 ticks per reading: across the wait and across the zero wait alike,
    // so the difference is zero.
    EXPECT_EQ(info.clockMhz, 0);
}

TEST_F(ProcessorRecorded, AnUnknownVendorAndTheClockFormula) {
    RecordedCpu odd;
    odd.leaves[0] = CpuLeaf0(1, "FooBarBazQux");
    odd.leaves[1] = {0x611, 0, 0, 0x10};  // tsc only
    ProcessorInfo info;
    IdentifyProcessor(info, odd.Probe());
    EXPECT_EQ(info.vendorIndex, 9);
    EXPECT_STREQ(info.VendorName(), "Unknown Manufacturer");
    // (ticks across 50 ms - ticks across nothing) / 50,000.
    EXPECT_EQ(ProcessorClockMhz(150000000 + 420, 420), 3000);
    EXPECT_EQ(ProcessorClockMhz(100, 200), 0);
    // A counter that gains 160,000,000 ticks across the wait and 320 across the zero wait.
    const std::vector<uint64_t> readings = {1000, 1000 + 160000000, 5000, 5320};
    auto at = std::make_shared<size_t>(0);
    ProcessorProbe probe = odd.Probe();
    probe.timeStamp = [readings, at] { return readings[(*at)++ % readings.size()]; };
    IdentifyProcessor(info, probe);
    EXPECT_EQ(info.clockMhz, (160000000 - 320) / 50000);
}

}  // namespace
