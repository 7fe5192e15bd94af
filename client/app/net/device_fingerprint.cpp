// Fingerprint text, adapter records and MAC choice from facts records.
#include "client/app/net/device_fingerprint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/app/net/login_messages.h"
#include "engine/charset/charset.h"
#include "engine/core/byte_reader.h"
#include "engine/core/keys.h"
#include "engine/crypto/blowfish.h"

namespace {

// Turns hardware and adapter facts into the device data of the login requests. One path joins the
// facts into a text of fixed fields and hashes it; another picks one MAC text from the adapter
// list; the third packs adapters into 16-byte records and enciphers them in place. The functions
// keep no state between calls, so equal facts give the same fingerprint text and the same MAC
// choice.
std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \n\r\t";
    size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(blanks);
    return text.substr(b, e - b + 1);
}

// An empty value is the sign for a missing fact, so callers must turn a zero into an empty string
// first, or "0" would be written as if it were known.
void AddField(std::string& text, const char* key, const std::string& value) {
    text += key;
    text += value.empty() ? "NA" : value;
    text += ';';
}

}  // namespace

std::string BuildFingerprintText(const DeviceFacts& f) {
    std::string text;
    AddField(text, "MAC=", f.mac);
    char vsn[16] = {};
    // Padded to eight digits, so 0x1A2B gives "00001A2B"; a serial of 0 leaves the text empty and
    // the field becomes NA.
    if (f.volumeSerial) std::snprintf(vsn, sizeof vsn, "%08X", unsigned(f.volumeSerial));
    AddField(text, "VSN=", vsn);
    AddField(text, "RAM=", f.ramBytes ? std::to_string(f.ramBytes) : std::string());
    // Trimmed so that padding around the brand does not change the hash; a brand of blanks alone
    // counts as missing.
    AddField(text, "CPU=", TrimBlanks(f.cpuBrand));
    AddField(text, "CORES=", f.cores ? std::to_string(f.cores) : std::string());
    std::string screen;
    if (f.screenWidth > 0 && f.screenHeight > 0) screen = std::to_string(f.screenWidth) + "x" + std::to_string(f.screenHeight);
    AddField(text, "SCREEN=", screen);
    AddField(text, "GPU=", f.gpu);
    AddField(text, "BOARD=", f.board);
    if (text.empty()) text = kFingerprintAllNA;
    return text;
}

void BuildDeviceFingerprintFromFacts(const DeviceFacts& facts, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // Emptied first because the check after hashing takes an empty buffer as the sign that no
    // digest was written.
    buffer[0] = '\0';
    std::string text = BuildFingerprintText(facts);
    Sha256Hex(text.data(), text.size(), buffer, size);
    if (!buffer[0]) CopyCharsN(buffer, "sha256_unavailable", int(size - 1));
}

bool MacToText(const uint8_t* bytes, size_t count, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    // Twelve hex digits and the terminator need 13 bytes. The output is already empty here, so a
    // refused call leaves no old text behind.
    if (!bytes || count < 6 || size < 13) return false;
    std::snprintf(out, size, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return true;
}

bool PickMacAddressFrom(const std::vector<NetAdapter>& adapters, std::string& out) {
    std::string smallestAll, smallestGateway;
    for (const NetAdapter& a : adapters) {
        if (a.interfaceType != 6 && a.interfaceType != 71) continue;
        char text[13];
        if (!MacToText(a.hardwareAddress.data(), a.hardwareAddress.size(), text, sizeof text)) continue;
        // All texts are twelve lowercase hex digits, so text order equals byte order, and taking
        // the smallest makes the choice independent of the order of the list.
        if (smallestAll.empty() || std::strcmp(text, smallestAll.c_str()) < 0) smallestAll = text;
        if (a.hasGateway && (smallestGateway.empty() || std::strcmp(text, smallestGateway.c_str()) < 0))
            smallestGateway = text;
    }
    // A gateway outranks a smaller address: with "001a2b3c4d5e" lacking one and "a0b1c2d3e4f5"
    // having one, the second is chosen.
    out = !smallestGateway.empty() ? smallestGateway : smallestAll;
    return !out.empty();
}

// Wider in types than the MAC choice above but stricter in state, as the adapter must be up. The
// length test is what allows six address bytes to be copied without another check.
bool AdapterQualifies(const NetAdapter& a) {
    const int t = a.interfaceType;
    return (t == 6 || t == 71 || t == 161 || t == 243 || t == 244) && a.hardwareAddress.size() >= 6 && a.up;
}

int CollectAdapterRecordsFrom(const std::vector<NetAdapter>& adapters, void* destination, size_t size) {
    if (destination && size < kAdapterRecordSize) return 0;
    const size_t room = destination ? size / kAdapterRecordSize : 0;
    std::vector<const NetAdapter*> chosen;
    for (const NetAdapter& a : adapters)
        if (AdapterQualifies(a) && a.hasGateway) chosen.push_back(&a);
    // The fallback takes a single adapter, the first that qualifies, while the gateway pass takes
    // every match.
    if (chosen.empty()) {
        for (const NetAdapter& a : adapters)
            if (AdapterQualifies(a)) {
                chosen.push_back(&a);
                break;
            }
    }
    // Whole records only: three chosen adapters and 40 bytes give two records written, yet the
    // answer is 48. A caller must therefore compare the answer with its buffer size before using
    // it as a length.
    const size_t written = std::min(room, chosen.size());
    if (written) {
        ByteWriter out(destination, written * kAdapterRecordSize);
        for (size_t i = 0; i < written; ++i) {
            // The address takes bytes 0 to 5 of a record and the IPv4 address, if there is one,
            // bytes 6 to 9.
            out.putBytes(i * kAdapterRecordSize, chosen[i]->hardwareAddress.data(), 6);
            if (chosen[i]->hasIPv4) out.putBytes(i * kAdapterRecordSize + 6, chosen[i]->ipv4, 4);
        }
        std::string key = KeysGetString("AdapterListKey", kDefaultAdapterListKey);
        BlowfishContext context;
        BlowfishSetKey(context, key.data(), key.size());
        // Runs once, after all records are filled in. The length is a multiple of 16 and so of
        // Blowfish's 8-byte block: two records make four blocks.
        BlowfishEncryptBuffer(context, destination, written * kAdapterRecordSize);
        std::memset(&context, 0, sizeof context);
    }
    return int(chosen.size() * kAdapterRecordSize);
}
