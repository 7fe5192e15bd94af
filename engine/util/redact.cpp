// Redaction of addresses and private texts for traces.
#include "engine/util/redact.h"

std::string RedactText(std::string_view text) { return "<" + std::to_string(text.size()) + " bytes>"; }

std::string RedactUrl(std::string_view address) {
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return RedactText(address);
    const std::string_view scheme = address.substr(0, schemeEnd);
    for (char c : scheme) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok) return RedactText(address);
    }
    std::string_view rest = address.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    std::string out(scheme);
    out += "://";
    for (char c : rest) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}
