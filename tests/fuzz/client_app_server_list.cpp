// Fuzz target: bytes as "server.xml" through the XML reader into the server-list builder, in
// each language; every kept entry has an address of at most 15 characters and ports in range.
// fuzz-link: client_app
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/app/settings/server_list.h"
#include "engine/config/xml_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CXMLParse xml;
    if (!xml.Parse(reinterpret_cast<const char*>(data), size, 2, 0)) return 0;
    ServerTextTable names, tips;
    for (int language : {1, 4, 9}) {
        for (const ServerInfo& s : BuildServerList(xml, language, names, tips)) {
            if (std::strlen(s.address) > 15 || std::strlen(s.pictureAddress) > 15 || s.port < 1 || s.port > 65535 ||
                s.picturePort < 1 || s.picturePort > 65535 || std::strlen(s.name) > 63 || std::strlen(s.tip) > 255)
                __builtin_trap();
        }
        if (!names.empty() || !tips.empty()) __builtin_trap();
    }
    return 0;
}
