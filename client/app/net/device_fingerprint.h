// The login requests' device data: the fingerprint (SHA-256 hex of a text of hardware facts)
// and the adapter records (MAC and IPv4 of the network adapters, enciphered with Blowfish under
// the adapter-list key). The texts are built by pure functions from facts records, so tests
// feed them facts; the Linux readers of those facts are separate (system_facts.cpp).
// Both are personal data: nothing here logs or traces them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The hardware facts of the fingerprint text; each empty or 0 value is "not available".
struct DeviceFacts {
    std::string mac;          // PickMacAddress's text
    uint32_t volumeSerial = 0;
    uint64_t ramBytes = 0;
    std::string cpuBrand;     // untrimmed brand text
    uint32_t cores = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    std::string gpu;
    std::string board;
};

// One network adapter as the adapter rules see it.
struct NetAdapter {
    std::string name;
    int interfaceType = 0;                 // 6 Ethernet, 71 IEEE 802.11, 161 link aggregation, 0 other
    std::vector<uint8_t> hardwareAddress;
    bool up = false;
    bool hasIPv4 = false;
    uint8_t ipv4[4] = {};                  // network byte order
    bool hasGateway = false;
};

constexpr size_t kAdapterRecordSize = 16;
constexpr char kFingerprintAllNA[] = "MAC=NA;VSN=NA;RAM=NA;CPU=NA;CORES=NA;SCREEN=NA;GPU=NA;BOARD=NA;";

// The text that is hashed: eight "KEY=value;" fields in fixed order, "KEY=NA;" when missing.
std::string BuildFingerprintText(const DeviceFacts& facts);
// SHA-256 hex of that text into the buffer; "sha256_unavailable" (cut to size - 1 bytes) when
// no digest fits. A null buffer or size 0 does nothing.
void BuildDeviceFingerprintFromFacts(const DeviceFacts& facts, char* buffer, size_t size);
// The MAC text of the adapter rules over a list: the smallest text among Ethernet and Wi-Fi
// adapters with a gateway, else among all of them; false and empty when none.
bool PickMacAddressFrom(const std::vector<NetAdapter>& adapters, std::string& out);
// The enciphered records of the qualifying adapters (with a gateway; else the first qualifying
// one) that fit the destination; answers 16 x the adapters counted, 0 for a destination under
// 16 bytes. A null destination asks for the size.
int CollectAdapterRecordsFrom(const std::vector<NetAdapter>& adapters, void* destination, size_t size);
bool AdapterQualifies(const NetAdapter& adapter);

// "%02x" x 6 of the first six bytes; the empty text for fewer than 6 bytes or a short buffer.
bool MacToText(const uint8_t* bytes, size_t count, char* out, size_t size);

// This machine (system_facts.cpp). The adapters' list may be given when the caller has read it.
DeviceFacts ReadDeviceFacts();
DeviceFacts ReadDeviceFacts(const std::vector<NetAdapter>& adapters);
std::vector<NetAdapter> ReadNetAdapters();
void BuildDeviceFingerprint(char* buffer, size_t size);
int CollectAdapterRecords(void* destination, size_t size);
bool PickMacAddress(std::string& out);
bool GetLocalIPv4(std::string& out);
