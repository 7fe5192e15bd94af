// Small appear messages of the stage tests that need another player and an NPC in view (the
// fields a handler reads; the rest zero), and a joiner of recorded values for expectations.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace stage_test {

// Message 1: a player with a server id and a name, standing at cell 12,12.
inline std::vector<uint8_t> PlayerAppear(uint32_t id, const std::string& name) {
    std::vector<uint8_t> m(186, 0);
    m[0] = 1;
    for (int k = 0; k < 4; ++k) m[2 + size_t(k)] = uint8_t(id >> (8 * k));
    m[6] = 1, m[10] = 12, m[14] = 12, m[95] = 8;
    for (size_t k = 0; k < name.size() && k < 32; ++k) m[18 + k] = uint8_t(name[k]);
    return m;
}

// Message 8: an NPC with a server id and its object number, standing at cell 15,15.
inline std::vector<uint8_t> NpcAppear(uint32_t id, uint32_t object) {
    std::vector<uint8_t> m(48, 0);
    m[0] = 8;
    for (int k = 0; k < 4; ++k) m[2 + size_t(k)] = uint8_t(id >> (8 * k));
    for (int k = 0; k < 4; ++k) m[19 + size_t(k)] = uint8_t(object >> (8 * k));
    m[6] = 1, m[10] = 15, m[14] = 15, m[24] = 8;
    return m;
}

// The values in order, separated by one space.
template <class Set>
std::string Join(const Set& values) {
    std::ostringstream out;
    bool first = true;
    for (const auto& v : values) out << (first ? "" : " ") << v, first = false;
    return out.str();
}

}  // namespace stage_test
