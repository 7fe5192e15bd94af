// The device fingerprint: the text from facts records, its digest against Python's hashlib, the
// machine's facts against outside sources, and the adapter rules.
#include "client/app/net/device_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "client/app/net/login_messages.h"
#include "tests/support/test_support.h"

namespace ts = testing_support;

namespace {

// The starting record in which each fact is present. The table test changes a fresh copy of it for
// each case, and the digest and short-buffer tests use it unchanged.
DeviceFacts FullFacts() {
    DeviceFacts f;
    f.mac = "0a1b2c3d4e5f";
    // The leading zeros matter: the text must give eight uppercase digits, 00C0FFEE, not C0FFEE.
    f.volumeSerial = 0x00C0FFEE;
    f.ramBytes = 17179869184ull;
    // Padded at both ends on purpose: the expected texts have the outer spaces, tab and line end
    // removed, while the single spaces inside stay.
    f.cpuBrand = "  Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\t\r\n";
    f.cores = 12;
    f.screenWidth = 1920;
    f.screenHeight = 1080;
    f.gpu = "10de:1b80";
    f.board = "Z370-A";
    return f;
}

TEST(DeviceFingerprint, TextsOfFactsRecords) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*change)(DeviceFacts&);
        const char* text;
    };
    // A missing fact keeps its key and place and reads NA. Zero counts as missing for the numbers,
    // a brand of blanks counts as empty, and one bad screen side spoils the pair: 1920 with height
    // 0 gives SCREEN=NA, not 1920x0.
    const Case cases[] = {
        {"all present", [](DeviceFacts&) {},
         "MAC=0a1b2c3d4e5f;VSN=00C0FFEE;RAM=17179869184;CPU=Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz;CORES=12;"
         "SCREEN=1920x1080;GPU=10de:1b80;BOARD=Z370-A;"},
        {"no mac", [](DeviceFacts& f) { f.mac.clear(); },
         "MAC=NA;VSN=00C0FFEE;RAM=17179869184;CPU=Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz;CORES=12;"
         "SCREEN=1920x1080;GPU=10de:1b80;BOARD=Z370-A;"},
        {"no brand leaves, blank brand", [](DeviceFacts& f) { f.cpuBrand = " \t\r\n "; f.volumeSerial = 0; },
         "MAC=0a1b2c3d4e5f;VSN=NA;RAM=17179869184;CPU=NA;CORES=12;SCREEN=1920x1080;GPU=10de:1b80;BOARD=Z370-A;"},
        {"no cores, one screen side", [](DeviceFacts& f) { f.cores = 0; f.screenHeight = 0; f.ramBytes = 0; },
         "MAC=0a1b2c3d4e5f;VSN=00C0FFEE;RAM=NA;CPU=Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz;CORES=NA;SCREEN=NA;"
         "GPU=10de:1b80;BOARD=Z370-A;"},
        {"negative screen, no gpu, no board", [](DeviceFacts& f) { f.screenWidth = -1; f.gpu.clear(); f.board.clear(); },
         "MAC=0a1b2c3d4e5f;VSN=00C0FFEE;RAM=17179869184;CPU=Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz;CORES=12;"
         "SCREEN=NA;GPU=NA;BOARD=NA;"},
        {"every query failed", [](DeviceFacts& f) { f = DeviceFacts(); }, kFingerprintAllNA},
    };
    for (const Case& c : cases) {
        // A new copy each time, so that one case's change does not leak into the next.
        DeviceFacts f = FullFacts();
        c.change(f);
        EXPECT_EQ(BuildFingerprintText(f), c.text) << c.name;
    }
}

TEST(DeviceFingerprint, DigestEqualsHashlib) {
    // The second record is default-constructed, so the digest of the all-NA text is checked as
    // well.
    for (const DeviceFacts& f : {FullFacts(), DeviceFacts()}) {
        std::string text = BuildFingerprintText(f);
        std::string python;
        // The text goes in through standard input and is read as bytes, so Python hashes just what
        // the builder returned, with no quoting or decoding between.
        ASSERT_EQ(ts::RunTool({"python3", "-c",
                               "import hashlib,sys; print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())"},
                              &python, text),
                  0);
        // 64 hex digits and the terminator; one byte less gives the fallback word tested in
        // ShortBuffers.
        char out[65];
        BuildDeviceFingerprintFromFacts(f, out, sizeof out);
        // Python's print ends its line, hence the added newline.
        EXPECT_EQ(std::string(out) + "\n", python);
    }
}

TEST(DeviceFingerprint, ShortBuffers) {
    char out[64];
    BuildDeviceFingerprintFromFacts(FullFacts(), out, sizeof out);
    EXPECT_STREQ(out, "sha256_unavailable");
    // The fallback word is itself cut to fit: nine characters and the terminator.
    char small[10];
    BuildDeviceFingerprintFromFacts(FullFacts(), small, sizeof small);
    EXPECT_STREQ(small, "sha256_un");
    // Filled with 'x' first, so that the terminator seen afterwards must have been written by the
    // call.
    char one[1] = {'x'};
    BuildDeviceFingerprintFromFacts(FullFacts(), one, 1);
    EXPECT_EQ(one[0], '\0');
    BuildDeviceFingerprintFromFacts(FullFacts(), nullptr, 65);  // nothing happens
    char hex[65];
    // Null data and a zero length both give an empty string; the latter does not give the digest
    // of an empty message.
    Sha256Hex(nullptr, 3, hex, sizeof hex);
    EXPECT_STREQ(hex, "");
    Sha256Hex("abc", 0, hex, sizeof hex);
    EXPECT_STREQ(hex, "");
    Sha256Hex("abc", 3, hex, sizeof hex);  // the published vector
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DeviceFingerprint, MacToText) {
    // Only the first six bytes are used, so the two trailing 9s must not show up. Small values
    // keep two digits: 0x7 becomes 07.
    const uint8_t mac[8] = {0xAB, 0, 0x12, 0xFF, 0x7, 0x80, 9, 9};
    char out[13];
    EXPECT_TRUE(MacToText(mac, 8, out, sizeof out));
    EXPECT_STREQ(out, "ab0012ff0780");
    // Five bytes are too few for an address: the call fails and also clears the text left by the
    // call before.
    EXPECT_FALSE(MacToText(mac, 5, out, sizeof out));
    EXPECT_STREQ(out, "");
}

// Adapters differ in the last byte of their address, so the expected smallest can be read off the
// arguments. An ipLast of 0 means no IPv4 address at all.
NetAdapter Adapter(int type, uint8_t last, bool up, bool gateway, uint8_t ipLast = 0) {
    NetAdapter a;
    a.interfaceType = type;
    a.hardwareAddress = {0x02, 0, 0, 0, 0, last};
    a.up = up;
    a.hasGateway = gateway;
    if (ipLast) {
        a.hasIPv4 = true;
        a.ipv4[0] = 10, a.ipv4[3] = ipLast;
    }
    return a;
}

TEST(AdapterRules, PickMacAddress) {
    std::string mac;
    EXPECT_FALSE(PickMacAddressFrom({}, mac));
    EXPECT_EQ(mac, "");
    // The smallest among adapters with a gateway, whatever their state; else the smallest of all.
    EXPECT_TRUE(PickMacAddressFrom({Adapter(6, 9, true, true), Adapter(71, 3, false, true), Adapter(6, 1, true, false)}, mac));
    // The address ending in 1 is smaller but has no gateway; 3 beats 9 although its adapter is
    // down.
    EXPECT_EQ(mac, "020000000003");
    EXPECT_TRUE(PickMacAddressFrom({Adapter(6, 9, true, false), Adapter(6, 4, false, false), Adapter(161, 1, true, true)}, mac));
    // The type 161 adapter is left out entirely, gateway or not. No gateway remains among the
    // others, so the smaller of 9 and 4 is taken.
    EXPECT_EQ(mac, "020000000004");
    NetAdapter shortAddress = Adapter(6, 1, true, true);
    // A four-byte address disqualifies an adapter of an accepted type, and type 0 rules out the
    // other, so nothing is left to pick.
    shortAddress.hardwareAddress.resize(4);
    EXPECT_FALSE(PickMacAddressFrom({shortAddress, Adapter(0, 2, true, true)}, mac));
}

TEST(AdapterRules, CollectAdapterRecords) {
    // Only the first and third give a record: the second has type 0, the fourth is down and has no
    // IPv4 address. Two records of 16 bytes make the 32 expected below.
    const std::vector<NetAdapter> two = {Adapter(6, 1, true, true, 5), Adapter(0, 7, true, true),
                                         Adapter(71, 2, true, true, 6), Adapter(6, 3, false, true)};
    EXPECT_EQ(CollectAdapterRecordsFrom(two, nullptr, 0), 32);
    // One byte short of a record: the answer is 0, not the needed size that a null destination
    // gets.
    uint8_t small[15] = {};
    EXPECT_EQ(CollectAdapterRecordsFrom(two, small, sizeof small), 0);
    // A 16-byte destination gets the first record; 32 is still the answer; nothing past it.
    uint8_t buffer[40];
    // The fill value reveals a write beyond the 16 bytes offered.
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(CollectAdapterRecordsFrom(two, buffer, 16), 32);
    for (size_t i = 16; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xCC) << i;
    uint8_t whole[32];
    EXPECT_EQ(CollectAdapterRecordsFrom(two, whole, sizeof whole), 32);
    EXPECT_EQ(std::memcmp(whole, buffer, 16), 0);  // ECB: the same first record
    // No gateway anywhere: the first qualifying adapter, once.
    const std::vector<NetAdapter> none = {Adapter(6, 1, false, false), Adapter(6, 2, true, false), Adapter(6, 3, true, false)};
    // Two of the three are up, yet the answer is 16, not 32: without gateways the list stops at
    // one record.
    EXPECT_EQ(CollectAdapterRecordsFrom(none, nullptr, 0), 16);
    EXPECT_EQ(CollectAdapterRecordsFrom({}, nullptr, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// This machine against outside sources.

std::string FirstLineWith(const std::string& file, const std::string& prefix) {
    // A file that cannot be opened ends the loop at once and gives the same empty string as a
    // missing prefix.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

TEST(MachineFacts, AgreeWithOutsideSources) {
    DeviceFacts f = ReadDeviceFacts();
    // RAM: MemTotal is the physical memory less what the kernel keeps for itself.
    std::string memTotal = FirstLineWith("/proc/meminfo", "MemTotal:");
    ASSERT_FALSE(memTotal.empty());
    // 9 is the length of "MemTotal:". strtoull skips the blanks after it and stops at the unit;
    // the figure counts units of 1024 bytes.
    uint64_t kb = std::strtoull(memTotal.c_str() + 9, nullptr, 10);
    EXPECT_GE(f.ramBytes, kb * 1024);
    // The difference is unsigned, so a ramBytes below MemTotal would wrap to a huge value and fail
    // here too.
    EXPECT_LE(f.ramBytes - kb * 1024, f.ramBytes / 10);
    // Processors online: the "processor" entries of /proc/cpuinfo (nproc would follow the
    // process's affinity, which the stress runs narrow).
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    uint32_t processors = 0;
    std::string modelName;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("processor", 0) == 0) ++processors;
        // The first processor's entry is enough; later ones are ignored once a name is held.
        if (modelName.empty() && line.rfind("model name", 0) == 0) modelName = Trim(line.substr(line.find(':') + 1));
    }
    EXPECT_EQ(f.cores, processors);
#if defined(__x86_64__)
    // CPUID read by Python through a few bytes of machine code. The kernel's "model name" is
    // read once at boot: a virtual machine restored on another host can report another one.
    std::string brand;
    ASSERT_EQ(ts::RunTool({"python3", ts::SourceDir() + "/tests/client/app/net/cpuid_brand.py"}, &brand), 0);
    brand = Trim(brand);
    // Compared through the built text because that is where the brand is trimmed; the key before
    // and the semicolon after make the whole value match.
    const std::string text = BuildFingerprintText(f);
    EXPECT_NE(text.find("CPU=" + (brand.empty() ? std::string("NA") : brand) + ";"), std::string::npos) << text;
    if (!modelName.empty() && modelName != brand)
        std::printf("note: the kernel's model name \"%s\" differs from CPUID's brand \"%s\"\n", modelName.c_str(),
                    brand.c_str());
#endif
    std::string board;
    // The order decides: the first name with a non-blank value wins. A file that cannot be read
    // leaves the value empty and the next is tried; if all fail, the board must be empty too.
    for (const char* name : {"board_name", "product_name", "board_vendor"}) {
        std::ifstream in(std::string("/sys/class/dmi/id/") + name);
        std::string value;
        std::getline(in, value);
        value = Trim(value);
        if (!value.empty()) {
            board = value;
            break;
        }
    }
    EXPECT_EQ(f.board, board);
    // The volume id of "/" as Python's os.statvfs reports it.
    std::string fsid;
    ASSERT_EQ(ts::RunTool({"python3", "-c", "import os; print('%08X' % (os.statvfs('/').f_fsid & 0xFFFFFFFF))"}, &fsid), 0);
    // An id of zero is not compared, as a zero serial stands for a missing one in the fingerprint.
    if (fsid != "00000000\n") {
        char vsn[16];
        std::snprintf(vsn, sizeof vsn, "%08X\n", f.volumeSerial);
        EXPECT_EQ(vsn, fsid);
    }
}

TEST(MachineFacts, LocalIPv4IsTheFirstAddressOfTheHostName) {
    std::string host, getent;
    ASSERT_EQ(ts::RunTool({"hostname"}, &host), 0);
    // The tool's output ends in a newline, which would otherwise become part of the name looked
    // up.
    host = Trim(host);
    std::string ip;
    bool ok = GetLocalIPv4(ip);
    // When the system cannot resolve the host name either, failure is the right answer and there
    // is no address to compare.
    if (ts::RunTool({"getent", "ahostsv4", host}, &getent) != 0) {
        EXPECT_FALSE(ok);
        return;
    }
    ASSERT_TRUE(ok);
    // The address is the first column of getent's first line, so the text is cut at the first
    // blank.
    EXPECT_EQ(ip, getent.substr(0, getent.find_first_of(" \t")));
}

}  // namespace
