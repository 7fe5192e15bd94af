// Linux readers of the device facts: network adapters from getifaddrs and /sys/class/net with
// gateways from the kernel's route tables, the volume id of "/", memory, the CPUID brand,
// processors, SDL's desktop mode, the DRM card's PCI ids and the DMI board names.
#include <SDL.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <set>
#include <string>

#include "client/app/net/device_fingerprint.h"
#include "engine/util/cpuid.h"

namespace {

// The first line of a small system file, trimmed; empty when missing.
std::string ReadSysLine(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return {};
    char line[256] = {};
    // The result is kept so that the file is closed before either return. An empty file fails
    // here, and a line longer than 255 characters is cut.
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return {};
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Interfaces with a route through a gateway (IPv4 or IPv6).
std::set<std::string> InterfacesWithGateway() {
    std::set<std::string> out;
    if (FILE* f = std::fopen("/proc/net/route", "r")) {
        char line[512];
        std::fgets(line, sizeof line, f);  // header
        while (std::fgets(line, sizeof line, f)) {
            char iface[64] = {};
            unsigned dest = 0, gateway = 0;
            // The line starts with interface, destination and gateway, the last two in hex. dest
            // is read only to reach the gateway column; a gateway of 0 marks a directly attached
            // network. The set absorbs an interface that has several such routes.
            if (std::sscanf(line, "%63s %x %x", iface, &dest, &gateway) == 3 && gateway != 0) out.insert(iface);
        }
        std::fclose(f);
    }
    if (FILE* f = std::fopen("/proc/net/ipv6_route", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            char dest[40] = {}, src[40] = {}, next[40] = {}, iface[64] = {};
            unsigned destLen = 0, srcLen = 0, metric = 0, ref = 0, use = 0, flags = 0;
            // All ten columns must parse, because the interface name is the last one; a line that
            // breaks off earlier is skipped. The widths leave room for 32 hex digits per address
            // and the terminator.
            if (std::sscanf(line, "%39s %x %39s %x %39s %x %x %x %x %63s", dest, &destLen, src, &srcLen, next, &metric,
                            &ref, &use, &flags, iface) != 10)
                continue;
            // An address of zeros only means no next hop. strspn counts the leading zeros, so the
            // two numbers are equal just in that case: for a next hop starting with fe80 it gives
            // 0 against a length of 32.
            if (std::strspn(next, "0") != std::strlen(next)) out.insert(iface);
        }
        std::fclose(f);
    }
    return out;
}

int InterfaceType(const std::string& name, size_t addressLength) {
    const std::string base = "/sys/class/net/" + name;
    // A missing type file reads as an empty string, which differs from the Ethernet number, so an
    // unknown interface ends up as 0 like any that is not Ethernet or lacks a 6-byte address.
    if (ReadSysLine(base + "/type") != std::to_string(ARPHRD_ETHER) || addressLength != 6) return 0;
    // Wireless adapters normally report the Ethernet type as well, so they have to be told apart
    // here, before the plain 6 at the end.
    if (PathExists(base + "/wireless") || PathExists(base + "/phy80211")) return 71;
    if (PathExists(base + "/bonding")) return 161;
    return 6;
}

bool ReadDesktopSize(int& width, int& height) {
    width = height = 0;
    // Video is started only when it was not running and stopped only in that case, so a call
    // during play leaves the game's own video subsystem up.
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_DisplayMode mode{};
    bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!ok) return false;
    width = mode.w;
    height = mode.h;
    return true;
}

std::string ReadGpu() {
    const std::string base = "/sys/class/drm/card0/device/";
    std::string vendor = ReadSysLine(base + "vendor"), device = ReadSysLine(base + "device");
    if (vendor.empty() || device.empty()) return {};
    unsigned v = 0, d = 0;
    // The files hold text such as 0x1234, and %x accepts the prefix. With 0x1234 and 0x00ab the
    // result is "1234:00ab"; the masks keep each half at four digits, so the text fits the buffer.
    if (std::sscanf(vendor.c_str(), "%x", &v) != 1 || std::sscanf(device.c_str(), "%x", &d) != 1) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", v & 0xFFFF, d & 0xFFFF);
    return text;
}

std::string ReadBoard() {
    // The names are tried in order of preference; a missing, unreadable or blank file reads as
    // empty and passes the turn to the next.
    for (const char* name : {"board_name", "product_name", "board_vendor"}) {
        std::string value = ReadSysLine(std::string("/sys/class/dmi/id/") + name);
        if (!value.empty()) return value;
    }
    return {};
}

}  // namespace

std::vector<NetAdapter> ReadNetAdapters() {
    std::vector<NetAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    // The pointer goes into the vector and is good only until the next push_back. The IPv4 loop
    // below adds no elements, so it can write through it.
    auto find = [&](const char* name) -> NetAdapter* {
        for (NetAdapter& a : adapters)
            if (a.name == name) return &a;
        return nullptr;
    };
    // Hardware addresses first, in the system's interface order.
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        // The system lists one entry per address, so an interface can appear several times; only
        // its first link-layer entry makes an adapter.
        if (!p->ifa_name || !p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || find(p->ifa_name)) continue;
        NetAdapter a;
        a.name = p->ifa_name;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        // The reported address length can exceed the array in sockaddr_ll, so it is cut to the
        // array's size before copying.
        size_t n = std::min<size_t>(ll->sll_halen, sizeof ll->sll_addr);
        a.hardwareAddress.assign(ll->sll_addr, ll->sll_addr + n);
        adapters.push_back(std::move(a));
    }
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        if (!p->ifa_name || !p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
        NetAdapter* a = find(p->ifa_name);
        // Interfaces that got no adapter in the first loop are passed over, and the first IPv4
        // address of each adapter wins over later ones.
        if (!a || a->hasIPv4) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(p->ifa_addr);
        std::memcpy(a->ipv4, &in->sin_addr.s_addr, 4);
        a->hasIPv4 = true;
    }
    freeifaddrs(list);
    const std::set<std::string> gateways = InterfacesWithGateway();
    for (NetAdapter& a : adapters) {
        a.interfaceType = InterfaceType(a.name, a.hardwareAddress.size());
        // Only the exact word counts: an interface whose state reads "unknown", as loopback
        // usually does, is taken as not up.
        a.up = ReadSysLine("/sys/class/net/" + a.name + "/operstate") == "up";
        a.hasGateway = gateways.count(a.name) != 0;
    }
    return adapters;
}

DeviceFacts ReadDeviceFacts() { return ReadDeviceFacts(ReadNetAdapters()); }

DeviceFacts ReadDeviceFacts(const std::vector<NetAdapter>& adapters) {
    DeviceFacts f;
    PickMacAddressFrom(adapters, f.mac);
    struct statvfs vfs{};
    if (statvfs("/", &vfs) == 0) f.volumeSerial = uint32_t(vfs.f_fsid & 0xFFFFFFFFu);
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell, which would become a huge unsigned number. Both
    // factors are widened before the product so it is computed in 64 bits.
    if (pages > 0 && pageSize > 0) f.ramBytes = uint64_t(pages) * uint64_t(pageSize);
    // Each CPUID traps to the hypervisor in a virtual machine; the processor does not change.
    static const std::string brand = CpuidBrandString();
    f.cpuBrand = brand;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 0) f.cores = uint32_t(cores);
    // The result can be ignored, since a failed read leaves both sizes at 0.
    ReadDesktopSize(f.screenWidth, f.screenHeight);
    f.gpu = ReadGpu();
    f.board = ReadBoard();
    return f;
}

void BuildDeviceFingerprint(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    BuildDeviceFingerprintFromFacts(ReadDeviceFacts(), buffer, size);
}

int CollectAdapterRecords(void* destination, size_t size) {
    // A buffer too small for one record is turned away before the adapters are read; a null
    // destination skips this test and is passed on with its size.
    if (destination && size < kAdapterRecordSize) return 0;
    return CollectAdapterRecordsFrom(ReadNetAdapters(), destination, size);
}

bool PickMacAddress(std::string& out) { return PickMacAddressFrom(ReadNetAdapters(), out); }

bool GetLocalIPv4(std::string& out) {
    out.clear();
    char host[256] = {};
    // The last byte is kept out of the call because a cut-off host name need not be terminated;
    // the zeroed array then ends it.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
    bool ok = false;
    for (addrinfo* p = result; p && !ok; p = p->ai_next) {
        if (p->ai_family != AF_INET || !p->ai_addr) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            out = text;
            ok = true;
        }
    }
    freeaddrinfo(result);
    return ok;
}
