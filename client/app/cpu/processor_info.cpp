// Processor identification over an injectable CPUID leaf reader and time-stamp counter.
#include "client/app/cpu/processor_info.h"

#include <cstdio>

#include "engine/core/clock.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

// These indices are shared by the two tables below: each one is a position in kVendorNames and the
// vendor key of the rows in kModelNames. A new vendor needs a name at the matching position, and
// kVendorUnknown has to stay the highest index because VendorName uses it as its upper bound.
constexpr int kVendorAmd = 0, kVendorIntel = 1, kVendorNsc = 2, kVendorUmc = 3, kVendorCyrix = 4, kVendorNexGen = 5,
              kVendorCentaur = 6, kVendorRise = 7, kVendorTransmeta = 8, kVendorUnknown = 9;

// Ordered by the kVendor constants. The last entry doubles as the text for an index out of range.
const char* const kVendorNames[] = {"Advanced Micro Devices",
                                    "Intel Corporation",
                                    "National Semiconductor",
                                    "United Microelectronics Corp.",
                                    "Cyrix Corp., VIA Inc.",
                                    "NexGen Inc., Advanced Micro Devices",
                                    "IDT\\Centaur, Via Inc.",
                                    "Rise",
                                    "Transmeta",
                                    "Unknown Manufacturer"};

// The model names of processors without the brand leaves: vendor, family, model (-1: any).
struct ModelNameRow {
    // Only family and model can be wildcards; the lookup compares vendor exactly.
    int vendor, family, model;
    const char* name;
};
// The lookup takes the first row that fits, so order matters: exact models come first, then the
// family's -1 row, then the vendor's -1, -1 row. Intel family 6 model 2 has no row of its own and
// falls to "Unknown P6 family"; a wildcard row moved up would hide the exact rows after it.
const ModelNameRow kModelNames[] = {
    {kVendorIntel, 4, 0, "i80486DX-25/33"}, {kVendorIntel, 4, 1, "i80486DX-50"},
    {kVendorIntel, 4, 2, "i80486SX"}, {kVendorIntel, 4, 3, "i80486DX2"},
    {kVendorIntel, 4, 4, "i80486SL"}, {kVendorIntel, 4, 5, "i80486SX2"},
    {kVendorIntel, 4, 7, "i80486DX2WriteBack"}, {kVendorIntel, 4, 8, "i80486DX4"},
    {kVendorIntel, 4, 9, "i80486DX4WriteBack"}, {kVendorIntel, 4, -1, "Unknown 80486 family"},
    {kVendorIntel, 5, 0, "P5 A-step"}, {kVendorIntel, 5, 1, "P5"},
    {kVendorIntel, 5, 2, "P54C"}, {kVendorIntel, 5, 3, "P24T OverDrive"},
    {kVendorIntel, 5, 4, "P55C"}, {kVendorIntel, 5, 7, "P54C"},
    {kVendorIntel, 5, 8, "P55C (0.25 micron)"}, {kVendorIntel, 5, -1, "Unknown Pentium family"},
    {kVendorIntel, 6, 0, "P6 A-step"}, {kVendorIntel, 6, 1, "P6"},
    {kVendorIntel, 6, 3, "Pentium II (0.28 micron)"}, {kVendorIntel, 6, 5, "Pentium II (0.25 micron)"},
    {kVendorIntel, 6, 6, "Pentium II with on-die L2 cache"}, {kVendorIntel, 6, 7, "Pentium III (0.25 micron)"},
    {kVendorIntel, 6, 8, "Pentium III (0.18 micron) with 256 KB on-die L2 cache"},
    {kVendorIntel, 6, 10, "Pentium III (0.18 micron) with 1 or 2 MB on-die L2 cache"},
    {kVendorIntel, 6, 11, "Pentium III (0.13 micron) with 256 or 512 KB on-die L2 cache"},
    {kVendorIntel, 6, -1, "Unknown P6 family"}, {kVendorIntel, 7, -1, "Intel Merced (IA-64)"},
    {kVendorIntel, 15, -1, "Intel Pentium 4"}, {kVendorIntel, -1, -1, "Unknown Intel family"},
    {kVendorAmd, 4, 3, "80486DX2"}, {kVendorAmd, 4, 7, "80486DX2WriteBack"},
    {kVendorAmd, 4, 8, "80486DX4"}, {kVendorAmd, 4, 9, "80486DX4WriteBack"},
    {kVendorAmd, 4, 14, "5x86"}, {kVendorAmd, 4, 15, "5x86WriteBack"},
    {kVendorAmd, 4, -1, "Unknown 80486 family"}, {kVendorAmd, 5, 0, "SSA5 (PR75, PR90, PR100)"},
    {kVendorAmd, 5, 1, "5k86 (PR120, PR133)"}, {kVendorAmd, 5, 2, "5k86 (PR166)"},
    {kVendorAmd, 5, 3, "5k86 (PR200)"}, {kVendorAmd, 5, 6, "K6 (0.30 micron)"},
    {kVendorAmd, 5, 7, "K6 (0.25 micron)"}, {kVendorAmd, 5, 8, "K6-2"},
    {kVendorAmd, 5, 9, "K6-III"}, {kVendorAmd, 5, 13, "K6-2+ or K6-III+ (0.18 micron)"},
    {kVendorAmd, 5, -1, "Unknown 80586 family"}, {kVendorAmd, 6, 1, "Athlon (0.25 micron)"},
    {kVendorAmd, 6, 2, "Athlon (0.18 micron)"}, {kVendorAmd, 6, 3, "Duron (SF core)"},
    {kVendorAmd, 6, 4, "Athlon (Thunderbird core)"}, {kVendorAmd, 6, 6, "Athlon (Palomino core)"},
    {kVendorAmd, 6, 7, "Duron (Morgan core)"}, {kVendorAmd, 6, 8, "Athlon (Thoroughbred core)"},
    {kVendorAmd, 6, 10, "Athlon (Barton core)"}, {kVendorAmd, 6, -1, "Unknown K7 family"},
    {kVendorAmd, -1, -1, "Unknown AMD family"}, {kVendorNsc, 5, 4, "GX1, GXLV, GXm"},
    {kVendorNsc, 5, 5, "GX2"}, {kVendorNsc, -1, -1, "Unknown National Semiconductor family"},
    {kVendorUmc, 4, 1, "U5D"}, {kVendorUmc, 4, 2, "U5S"},
    {kVendorUmc, -1, -1, "Unknown UMC family"}, {kVendorCyrix, 4, 4, "MediaGX GX, GXm"},
    {kVendorCyrix, 4, 9, "5x86"}, {kVendorCyrix, 4, -1, "Unknown Cx5x86 family"},
    {kVendorCyrix, 5, 2, "Cx6x86"}, {kVendorCyrix, 5, 4, "MediaGX GXm"},
    {kVendorCyrix, 5, -1, "Unknown Cx6x86 family"}, {kVendorCyrix, 6, 0, "6x86MX"},
    {kVendorCyrix, 6, 5, "Cyrix M2 core"}, {kVendorCyrix, 6, 6, "WinChip C5A core"},
    {kVendorCyrix, 6, 7, "WinChip C5B core"}, {kVendorCyrix, 6, 8, "WinChip C5C core"},
    {kVendorCyrix, 6, 9, "WinChip C5N core"}, {kVendorCyrix, 6, -1, "Unknown 6x86MX family"},
    {kVendorCyrix, -1, -1, "Unknown Cyrix family"}, {kVendorNexGen, 5, 0, "Nx586 or Nx586FPU"},
    {kVendorNexGen, -1, -1, "Unknown NexGen family"}, {kVendorCentaur, 5, 4, "WinChip C6"},
    {kVendorCentaur, 5, 8, "WinChip 2"}, {kVendorCentaur, 5, 9, "WinChip 3"},
    {kVendorCentaur, 6, 6, "C3 (Samuel)"}, {kVendorCentaur, 6, 7, "C3 (Samuel 2 or Ezra)"},
    {kVendorCentaur, 6, 8, "C3 (Ezra-T)"}, {kVendorCentaur, 6, 9, "C3 (Nehemiah)"},
    {kVendorCentaur, -1, -1, "Unknown Centaur family"}, {kVendorRise, 5, 0, "mP6 (0.25 micron)"},
    {kVendorRise, 5, 2, "mP6 (0.18 micron)"}, {kVendorRise, -1, -1, "Unknown Rise family"},
    {kVendorTransmeta, 5, 4, "Crusoe TM3x00 and TM5x00"}, {kVendorTransmeta, 15, -1, "Efficeon"},
    {kVendorTransmeta, -1, -1, "Unknown Transmeta family"},
};

// Intel's leaf-2 cache descriptors: code, data, second and third level (KB).
struct CacheDescriptor {
    uint8_t code;
    int level;  // 0 code, 1 data, 2 second level, 3 third level
    int kb;
};
// Descriptors missing here are ignored by the decoder. 0xFF has no row because it carries no size
// and is handled separately.
const CacheDescriptor kCacheDescriptors[] = {
    {0x06, 0, 8},     {0x08, 0, 16},    {0x09, 0, 32},    {0x30, 0, 32},    {0x0A, 1, 8},     {0x0C, 1, 16},
    {0x0D, 1, 16},    {0x0E, 1, 24},    {0x2C, 1, 32},    {0x60, 1, 16},    {0x66, 1, 8},     {0x67, 1, 16},
    {0x68, 1, 32},    {0x1D, 2, 128},   {0x21, 2, 256},   {0x24, 2, 1024},  {0x39, 2, 128},   {0x3A, 2, 192},
    {0x3B, 2, 128},   {0x3C, 2, 256},   {0x3D, 2, 384},   {0x3E, 2, 512},   {0x41, 2, 128},   {0x42, 2, 256},
    {0x43, 2, 512},   {0x44, 2, 1024},  {0x45, 2, 2048},  {0x48, 2, 3072},  {0x4E, 2, 6144},  {0x78, 2, 1024},
    {0x79, 2, 128},   {0x7A, 2, 256},   {0x7B, 2, 512},   {0x7C, 2, 1024},  {0x7D, 2, 2048},  {0x7F, 2, 512},
    {0x80, 2, 512},   {0x82, 2, 256},   {0x83, 2, 512},   {0x84, 2, 1024},  {0x85, 2, 2048},  {0x86, 2, 512},
    {0x87, 2, 1024},  {0x22, 3, 512},   {0x23, 3, 1024},  {0x25, 3, 2048},  {0x29, 3, 4096},  {0x46, 3, 4096},
    {0x47, 3, 8192},  {0x49, 3, 4096},  {0x4A, 3, 6144},  {0x4B, 3, 8192},  {0x4C, 3, 12288}, {0x4D, 3, 16384},
    {0xD0, 3, 512},   {0xD1, 3, 1024},  {0xD2, 3, 2048},  {0xD6, 3, 1024},  {0xD7, 3, 2048},  {0xD8, 3, 4096},
    {0xDC, 3, 1536},  {0xDD, 3, 3072},  {0xDE, 3, 6144},  {0xE2, 3, 2048},  {0xE3, 3, 4096},  {0xE4, 3, 8192},
    {0xEA, 3, 12288}, {0xEB, 3, 18432}, {0xEC, 3, 24576},
};

// Unpacks each register lowest byte first, the order in which CPUID packs its text: 0x756E6547
// gives "Genu". The result has exactly 4 * count characters, so NUL bytes stay in it and the
// caller has to trim them.
std::string RegisterText(const uint32_t* words, int count) {
    std::string text;
    for (int w = 0; w < count; ++w)
        for (int b = 0; b < 4; ++b) text.push_back(static_cast<char>(words[w] >> (8 * b)));
    return text;
}

// The default counter when the probe supplies none. Other architectures get a constant 0, which
// ProcessorClockMhz turns into a clock of 0.
uint64_t ReadTimeStamp() {
#if defined(__i386__) || defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

// Maps the level numbers of kCacheDescriptors to the fields of info. Every value other than 0, 1
// and 2 lands in the third level, so callers filter the level first.
int* CacheSlot(ProcessorInfo& info, int level) {
    switch (level) {
        case 0: return &info.l1CodeKb;
        case 1: return &info.l1DataKb;
        case 2: return &info.l2Kb;
        default: return &info.l3Kb;
    }
}

// Leaf 2's descriptors; descriptor 0xFF sends the sizes to the deterministic leaf 4.
bool DecodeCacheDescriptors(ProcessorInfo& info, const ProcessorProbe& probe, uint32_t highest) {
    CpuidRegisters r;
    // Without leaf 2 the sizes in info stay as they were.
    if (highest < 2 || !probe.leaf(2, 0, r)) return false;
    bool deterministic = false;
    const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    for (int w = 0; w < 4; ++w) {
        // A set top bit marks the whole register as holding no descriptors, so its bytes must not
        // be looked up.
        if (words[w] & 0x80000000u) continue;  // no valid descriptors in this register
        // For eax = 0x76036301 the bytes looked up are 0x63, 0x03 and 0x76; the 0x01 is skipped.
        // In the other registers all four bytes count.
        for (int b = w == 0 ? 1 : 0; b < 4; ++b) {  // the low byte of eax is the repeat count
            const uint8_t code = static_cast<uint8_t>(words[w] >> (8 * b));
            // The scan goes on after 0xFF, so sizes from other descriptors are stored first and
            // stand if leaf 4 cannot be read. Where two descriptors name the same level, the later
            // one wins.
            if (code == 0xFF) deterministic = true;
            for (const CacheDescriptor& d : kCacheDescriptors)
                if (d.code == code) *CacheSlot(info, d.level) = d.kb;
        }
    }
    if (deterministic && highest >= 4) {
        // Each subleaf describes one cache, and type 0 ends the list. The limit of 16 stops the
        // loop even if a reader never reports type 0.
        for (uint32_t sub = 0; sub < 16; ++sub) {
            CpuidRegisters c;
            if (!probe.leaf(4, sub, c) || (c.eax & 0x1F) == 0) break;
            const int type = static_cast<int>(c.eax & 0x1F), level = static_cast<int>((c.eax >> 5) & 7);
            // Ways * partitions * line size * sets, each stored as its value minus one. With ebx =
            // 0x01C0003F and ecx = 0x3F this is 8 * 1 * 64 * 64 = 32768 bytes, so 32 KB. The
            // 64-bit factors keep the product from wrapping at 32 bits.
            const uint64_t bytes = uint64_t{((c.ebx >> 22) & 0x3FF) + 1} * (((c.ebx >> 12) & 0x3FF) + 1) *
                                   ((c.ebx & 0xFFF) + 1) * (uint64_t{c.ecx} + 1);
            const int kb = static_cast<int>(bytes / 1024);
            // Type 2 is an instruction cache; any other type at level 1 goes to the data size.
            // Levels above 3 are dropped here, since CacheSlot would store them as third level.
            if (level == 1) *CacheSlot(info, type == 2 ? 0 : 1) = kb;
            else if (level == 2 || level == 3) *CacheSlot(info, level) = kb;
        }
    }
    return true;
}

}  // namespace

const char* ProcessorInfo::VendorName() const {
    // An index outside the table reads as the unknown manufacturer instead of running past the
    // array.
    return kVendorNames[vendorIndex >= 0 && vendorIndex <= kVendorUnknown ? vendorIndex : kVendorUnknown];
}

// Compares all twelve characters of leaf 0's text, including the trailing space of "UMC UMC UMC ".
// Two vendors are known by two texts each.
int ProcessorVendorIndex(const std::string& v) {
    if (v == "AuthenticAMD" || v == "AMD ISBETTER") return kVendorAmd;
    if (v == "GenuineIntel") return kVendorIntel;
    if (v == "Geode By NSC") return kVendorNsc;
    if (v == "UMC UMC UMC ") return kVendorUmc;
    if (v == "CyrixInstead") return kVendorCyrix;
    if (v == "NexGenDriven") return kVendorNexGen;
    if (v == "CentaurHauls") return kVendorCentaur;
    if (v == "RiseRiseRise") return kVendorRise;
    if (v == "GenuineTMx86" || v == "TransmetaCPU") return kVendorTransmeta;
    return kVendorUnknown;
}

// Takes the family and model as given, without the extended fields. The final return is reached
// for kVendorUnknown, which has no rows in the table.
std::string ProcessorModelName(int vendorIndex, int family, int model) {
    for (const ModelNameRow& row : kModelNames) {
        if (row.vendor != vendorIndex) continue;
        if (row.family != -1 && row.family != family) continue;
        if (row.model != -1 && row.model != model) continue;
        return row.name;
    }
    return "Unknown Manufacturer";
}

// One MHz is 50000 ticks in 50 ms, hence the divisor. 120000050 ticks less 50 for the reads
// themselves give 2400. The early return covers a counter that stands still and keeps the unsigned
// subtraction from wrapping.
int ProcessorClockMhz(uint64_t ticksAcross50ms, uint64_t ticksAcrossZero) {
    if (ticksAcross50ms <= ticksAcrossZero) return 0;
    return static_cast<int>((ticksAcross50ms - ticksAcrossZero) / 50000u);
}

// Fills info in steps that build on each other: the vendor decides which cache and feature leaves
// are read, the signature feeds the model lookup and the serial, and the feature bits gate the
// clock and serial steps. The call blocks for about 50 ms when the processor has a time-stamp
// counter.
void IdentifyProcessor(ProcessorInfo& info, const ProcessorProbe& probe) {
    // Clears results of an earlier call, since many fields below are written only under a
    // condition.
    info = ProcessorInfo{};
    CpuidRegisters r;
    // 1. Vendor, signature.
    if (!probe.leaf || !probe.leaf(0, 0, r)) {
        // Nothing else can be read without leaf 0, so the brand is not looked up either.
        info.vendorIndex = kVendorUnknown;
        return;
    }
    // The highest basic leaf; it guards the later reads of leaves 1 to 4.
    const uint32_t highest = r.eax;
    // The vendor text runs through ebx, edx, ecx, not in register order: "Genu", "ineI", "ntel".
    const uint32_t vendorWords[3] = {r.ebx, r.edx, r.ecx};
    info.vendorText = RegisterText(vendorWords, 3);
    info.vendorIndex = ProcessorVendorIndex(info.vendorText);
    const bool intel = info.vendorIndex == kVendorIntel;
    CpuidRegisters l1;
    if (highest >= 1) probe.leaf(1, 0, l1);
    // The signature's bit fields, kept apart rather than combined: 0x000306A9 gives stepping 9,
    // model 10, family 6, type 0, extended model 3 and extended family 0.
    info.stepping = static_cast<int>(l1.eax & 0xF);
    info.model = static_cast<int>((l1.eax >> 4) & 0xF);
    info.family = static_cast<int>((l1.eax >> 8) & 0xF);
    info.type = static_cast<int>((l1.eax >> 12) & 0x3);
    info.extendedModel = static_cast<int>((l1.eax >> 16) & 0xF);
    info.extendedFamily = static_cast<int>((l1.eax >> 20) & 0xFF);
    // 2. Features.
    const struct {
        // Word 0 selects edx of leaf 1 and word 1 selects ecx; bit is the position in that
        // register.
        uint32_t word, bit, feature;
    } kLeaf1Bits[] = {{0, 0, kCpuFpu},    {0, 4, kCpuTsc},   {0, 15, kCpuCmov}, {0, 18, kCpuSerial},
                      {0, 23, kCpuMmx},   {0, 25, kCpuSse},  {0, 26, kCpuSse2}, {0, 28, kCpuHtt},
                      {1, 0, kCpuSse3},   {1, 9, kCpuSsse3}};
    for (const auto& f : kLeaf1Bits)
        if (((f.word == 0 ? l1.edx : l1.ecx) >> f.bit) & 1) info.features |= f.feature;
    if (intel && info.Has(kCpuHtt)) {
        // With ebx = 0x01020800 the logical count is 2 and the APIC id 1.
        info.logicalCount = static_cast<int>((l1.ebx >> 16) & 0xFF);
        info.apicId = static_cast<int>((l1.ebx >> 24) & 0xFF);
    }
    // 3. Clock speed across a 50 ms busy wait and across a zero wait.
    if (info.Has(kCpuTsc)) {
        // The conditional yields a temporary function object, which the const reference keeps
        // alive to the end of this block.
        const auto& tsc = probe.timeStamp ? probe.timeStamp : std::function<uint64_t()>(ReadTimeStamp);
        const uint64_t t0 = tsc();
        const uint64_t start = ClockMonotonicNs();
        // Spins on the monotonic clock, so the wait is real time even when the probe injects its
        // own counter.
        while (ClockMonotonicNs() - start < 50000000u) {
        }
        const uint64_t t1 = tsc();
        // Two reads back to back measure what reading the counter costs, which is then taken off
        // the long interval.
        const uint64_t z0 = tsc();
        const uint64_t z1 = tsc();
        info.clockMhz = ProcessorClockMhz(t1 - t0, z1 - z0);
    }
    // 4. Caches: the extended leaves where the vendor has them, else Intel's descriptors.
    CpuidRegisters ext;
    uint32_t highestExtended = 0;
    // The answer counts only with its top bit set. Otherwise highestExtended stays 0 and fails
    // every later comparison with an 0x8000000x leaf.
    if (probe.leaf(0x80000000u, 0, ext) && (ext.eax & 0x80000000u)) highestExtended = ext.eax;
    // AMD family 5 models below 6 are left out as well as Intel, so their cache sizes are not read
    // from these leaves.
    const bool extendedCaches = !intel && !(info.vendorIndex == kVendorAmd && info.family == 5 && info.model < 6);
    if (extendedCaches && highestExtended >= 0x80000005u && probe.leaf(0x80000005u, 0, ext)) {
        // The size in KB is the top byte of each register: 0x40020140 means 64 KB.
        info.l1DataKb = static_cast<int>(ext.ecx >> 24);
        info.l1CodeKb = static_cast<int>(ext.edx >> 24);
    }
    if (extendedCaches && highestExtended >= 0x80000006u && probe.leaf(0x80000006u, 0, ext)) {
        // The second level is in KB in the upper 16 bits (0x02006140 is 512 KB), the third in
        // units of 512 KB from bit 18 (0x01000000 is 64 units, 32768 KB). A zero field leaves the
        // size untouched.
        if (ext.ecx >> 16) info.l2Kb = static_cast<int>(ext.ecx >> 16);
        if (ext.edx >> 18) info.l3Kb = static_cast<int>((ext.edx >> 18) * 512);
    }
    if (intel) DecodeCacheDescriptors(info, probe, highest);
    // 5. Brand text, or the model name of the table.
    if (highestExtended >= 0x80000004u) {
        // Three leaves of four registers make 48 characters, here in plain eax to edx order.
        uint32_t words[12];
        for (uint32_t i = 0; i < 3; ++i) {
            probe.leaf(0x80000002u + i, 0, ext);
            words[4 * i] = ext.eax, words[4 * i + 1] = ext.ebx, words[4 * i + 2] = ext.ecx, words[4 * i + 3] = ext.edx;
        }
        std::string brand = RegisterText(words, 12);
        // Cuts at the first NUL so that padding does not become part of the string; text filling
        // all 48 characters has none and is kept whole.
        brand.resize(brand.find('\0') == std::string::npos ? brand.size() : brand.find('\0'));
        // Intel brand text may be padded on the left. A text of spaces only becomes empty.
        if (intel) brand.erase(0, brand.find_first_not_of(' ') == std::string::npos ? brand.size() : brand.find_first_not_of(' '));
        info.brand = brand;
    } else {
        info.brand = ProcessorModelName(info.vendorIndex, info.family, info.model);
    }
    // 6. Extended features (not for Intel), power management.
    if (!intel && highestExtended >= 0x80000001u && probe.leaf(0x80000001u, 0, ext)) {
        if ((ext.edx >> 22) & 1) info.features |= kCpuMmxExt;
        if ((ext.edx >> 30) & 1) info.features |= kCpu3DNowExt;
        if ((ext.edx >> 31) & 1) info.features |= kCpu3DNow;
    }
    if (highestExtended >= 0x80000007u && probe.leaf(0x80000007u, 0, ext)) info.powerFlags = ext.edx;
    // 7. The serial number: the signature and leaf 3's two words, highest byte first.
    if (info.Has(kCpuSerial) && highest >= 3) {
        CpuidRegisters l3;
        probe.leaf(3, 0, l3);
        // The signature forms the first two groups: 0x00000673 prints as "0000-0673".
        const uint32_t parts[3] = {l1.eax, l3.edx, l3.ecx};
        uint8_t b[12];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(parts[i] >> (24 - 8 * k));
        // Twelve bytes as two digits each, five dashes and the NUL take 30 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x", b[0], b[1], b[2], b[3],
                      b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
        info.serial = text;
    }
}
