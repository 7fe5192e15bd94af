// Processor identification: vendor, family, model and stepping, features, cache sizes, clock
// speed, brand or model name and serial number, from the CPUID instruction and the time-stamp
// counter. The leaf reader and the counter are injectable, so recorded leaf values of other
// processors decode as they would on them. Elsewhere than x86 every leaf is missing: vendor
// index 9, "Unknown Manufacturer", no features.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/util/cpuid.h"

enum ProcessorFeature : uint32_t {
    kCpuFpu = 1u << 0,
    kCpuTsc = 1u << 1,
    kCpuMmx = 1u << 2,
    kCpuSse = 1u << 3,
    kCpuSse2 = 1u << 4,
    kCpuSse3 = 1u << 5,
    kCpuCmov = 1u << 6,
    kCpuSerial = 1u << 7,
    kCpuHtt = 1u << 8,
    kCpuSsse3 = 1u << 9,
    kCpuMmxExt = 1u << 16,  // the extended features of leaf 0x80000001 (not for Intel)
    kCpu3DNow = 1u << 17,
    kCpu3DNowExt = 1u << 18,
};

struct ProcessorInfo {
    std::string vendorText;  // 12 characters of leaf 0
    int vendorIndex = 9;
    int type = 0, family = 0, model = 0, stepping = 0, extendedFamily = 0, extendedModel = 0;
    uint32_t features = 0;  // ProcessorFeature bits
    int logicalCount = 1, apicId = 0;
    int l1CodeKb = -1, l1DataKb = -1, l2Kb = -1, l3Kb = -1;
    uint32_t powerFlags = 0;  // leaf 0x80000007 edx
    std::string brand;        // the brand text, or the model name of the table
    std::string serial;       // empty without the serial-number feature
    int clockMhz = 0;

    // The family and model as the processor means them (extended parts added by the rule).
    int DisplayFamily() const { return family == 15 ? family + extendedFamily : family; }
    int DisplayModel() const { return family == 6 || family == 15 ? (extendedModel << 4) + model : model; }
    const char* VendorName() const;
    // True when any of the features of the mask is present.
    bool Has(uint32_t mask) const { return (features & mask) != 0; }
};

struct ProcessorProbe {
    std::function<bool(uint32_t leaf, uint32_t subleaf, CpuidRegisters&)> leaf = CpuidLeaf;
    std::function<uint64_t()> timeStamp;  // the time-stamp counter (default: rdtsc)
};

// Fills `info` in one pass (the clock measurement waits 50 ms on the engine clock).
void IdentifyProcessor(ProcessorInfo& info, const ProcessorProbe& probe = ProcessorProbe());
// The vendor index of a leaf-0 vendor text (0 AMD ... 8 Transmeta, 9 any other).
int ProcessorVendorIndex(const std::string& vendorText);
// The model name of the fixed table, for processors without the brand leaves.
std::string ProcessorModelName(int vendorIndex, int family, int model);
// Clock speed in MHz from the counter's ticks across the 50 ms wait and across a zero wait.
int ProcessorClockMhz(uint64_t ticksAcross50ms, uint64_t ticksAcrossZero);
