// What a trace may show of texts that must not reach a log: of a web address only its scheme
// and host (no path, query, fragment or user part, where tokens travel), of any other private
// text (chat lines, mail bodies, translations, tokens) only its length.
#pragma once
#include <string>
#include <string_view>

// "https://pay.example/r?token=abc#x" -> "https://pay.example"; a user part ("name:pass@") is
// dropped, a port kept. Without "://" the address shows as its length ("<n bytes>").
std::string RedactUrl(std::string_view address);
// "<n bytes>".
std::string RedactText(std::string_view text);
