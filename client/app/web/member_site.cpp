// The member site's settings, page addresses and token.
#include "client/app/web/member_site.h"

#include <fstream>
#include <mutex>

#include "engine/core/keys.h"
#include "engine/crypto/text_cipher.h"
#include "engine/util/format_checked.h"

namespace {

// Turns web.ini, a page kind and a token text into what the client needs to open the member site.
// ReadMemberSiteSettings fills a settings struct from the file, and MemberPageAddress joins that
// struct with a path format chosen by kind and platform. MemberPageToken prepares a text and
// passes it through EncipherMemberToken and UrlEncode. Settings are not cached, so each read opens
// the file again. The only state kept between calls is the path override, which the mutex guards.
std::mutex g_settingsLock;
std::string g_settingsFile;

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // A blank string has to leave here: the substr below would throw out_of_range for a start of
    // npos.
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Only ASCII letters are folded, so the result does not depend on the locale.
bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    // Both strings must end together, so "WEB" matches "web" but neither "WE" nor "WEBX".
    return i == a.size() && !b[i];
}

// These are printf formats. The web login and member paths take two strings and the login path
// takes one, so a changed path must keep the count that MemberPageAddress passes.
struct PagePaths {
    const char* production;
    const char* insideTest;
    const char* outsideTest;
};
constexpr PagePaths kWebLoginPaths = {"/MemberRV4G/launcher/gametoweb.aspx?redirectno=1&entry=%s&lan=%s",
                                      "/MemberRV4G_UAT/launcher/gametoweb.aspx?redirectno=1&entry=%s&lan=%s",
                                      "/MemberRV4G_BETA/launcher/gametoweb.aspx?redirectno=1&entry=%s&lan=%s"};
constexpr PagePaths kMemberPaths = {"/MemberRV4G/launcher/gametoweb.aspx?redirectno=2&token=%s&lan=%s",
                                    "/MemberRV4G_UAT/launcher/gametoweb.aspx?redirectno=2&token=%s&lan=%s",
                                    "/MemberRV4G_BETA/launcher/gametoweb.aspx?redirectno=2&token=%s&lan=%s"};
constexpr PagePaths kLoginPaths = {"/MemberRV4G/Login/index.aspx?lang=%s", "/MemberRV4G_UAT/Login/index.aspx?lang=%s",
                                   "/MemberRV4G_BETA/Login/index.aspx?lang=%s"};

}  // namespace

void SetWebSettingsFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_settingsFile = path;
}

MemberSiteSettings ReadMemberSiteSettings() {
    std::string path;
    {
        // The lock covers only the copy of the path; the file is read without holding it.
        std::lock_guard<std::mutex> lock(g_settingsLock);
        path = g_settingsFile.empty() ? ProgramFolder() + "web.ini" : g_settingsFile;
    }
    MemberSiteSettings settings;
    std::ifstream in(path);
    std::string line, section;
    // A file that cannot be opened skips the loop and leaves the struct's defaults in place.
    while (in && std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !SameName(section, "WEB")) continue;
        // The line is split at its first '=', so a value may contain more of them:
        // "StorePage=p?a=1" gives the value "p?a=1".
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // A key that appears twice keeps its last accepted value. An empty host is stored and
        // later makes the address empty, while an empty Browser keeps the default program.
        if (SameName(key, "ProductionHost")) settings.productionHost = value;
        else if (SameName(key, "TestHost")) settings.testHost = value;
        else if (SameName(key, "Browser") && !value.empty()) settings.browser = value;
        else if (SameName(key, "StorePage")) settings.storePage = value;
        else if (SameName(key, "TestPort")) {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number from 1 to 65535, otherwise the port set so far
            // stays. "9443x" fails because end stops at the 'x', and "70000" fails the range.
            if (end != value.c_str() && !*end && port > 0 && port <= 65535) settings.testPort = static_cast<int>(port);
        }
    }
    return settings;
}

std::string MemberPageAddress(MemberPageKind kind, int platform, const MemberSiteSettings& settings,
                              const std::string& parameter, const std::string& languageTag) {
    const PagePaths& paths =
        kind == MemberPageKind::WebLogin ? kWebLoginPaths : kind == MemberPageKind::Member ? kMemberPaths : kLoginPaths;
    // Any platform other than 1 and 2 counts as production, here and in the two choices of host
    // and port below.
    const char* path = platform == 1 ? paths.insideTest : platform == 2 ? paths.outsideTest : paths.production;
    const std::string& host = platform == 1 || platform == 2 ? settings.testHost : settings.productionHost;
    if (host.empty()) return {};
    // Only the test addresses carry a port. For a login page on platform 1 with host "h", port
    // 9443 and language "en", the part after the scheme is
    // "h:9443/MemberRV4G_UAT/Login/index.aspx?lang=en".
    const std::string tail = kind == MemberPageKind::Login ? FormatCheckedString(path, languageTag.c_str())
                                                           : FormatCheckedString(path, parameter.c_str(), languageTag.c_str());
    std::string address = platform == 1 || platform == 2
                              ? "https://" + host + ":" + std::to_string(settings.testPort) + tail
                              : "https://" + host + tail;
    if (address.size() > 1023) address.resize(1023);
    return address;
}

std::string UrlEncode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a char above 127 could be negative, and c >> 4 would then index
    // before the digits. Byte 0xE4 becomes "%E4".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string MemberPageToken(const std::string& account, const std::string& text) {
    std::string lower = account;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Account "Bob" with text "x" gives "bob*@*x". The cut to 127 bytes comes before enciphering
    // and removes the end of the text first.
    std::string plain = lower + "*@*" + text;
    if (plain.size() > 127) plain.resize(127);
    return EncipherMemberToken(plain);
}

std::string EncipherMemberToken(const std::string& plain) {
    // Encoding comes last because the enciphered text is what goes into the address. An empty
    // cipher result stays empty through UrlEncode.
    return UrlEncode(EncryptText(plain, KeysGetString("MemberTokenKey", kDefaultMemberTokenKey)));
}
