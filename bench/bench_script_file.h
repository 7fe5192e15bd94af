// Compiled Kibra script files made in memory for the world benches: one function of the given
// name and code words, in the layout the script loader reads (44-byte header, code, function
// table, name), and the world's natives registered over a sprite manager.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_scripts.h"
#include "engine/script/script.h"

namespace bench_script {

inline void PutWord(std::vector<uint8_t>& v, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
}

// A script file with one function (no arguments) of the given name and code words.
inline std::vector<uint8_t> FunctionFile(const std::string& name, const std::vector<uint32_t>& code) {
    std::vector<uint8_t> out(44 + 4 * code.size(), 0);
    for (size_t i = 0; i < code.size(); ++i) PutWord(out, 44 + 4 * i, code[i]);
    const size_t ftab = out.size();
    out.resize(ftab + 16);
    PutWord(out, ftab, 44);
    PutWord(out, ftab + 4, 0);
    PutWord(out, ftab + 8, static_cast<uint32_t>(out.size()));
    PutWord(out, ftab + 12, 1);
    for (char c : name) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    PutWord(out, 24, static_cast<uint32_t>(ftab));
    PutWord(out, 28, 1);
    PutWord(out, 32, static_cast<uint32_t>(out.size()));
    PutWord(out, 36, 0);
    return out;
}

// The code word of a float operand.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A fresh script VM with the world's natives over the sprite manager (initialised here).
inline void StartWorldScripts(CSpriteManager& sprites) {
    ScriptInit();
    ScriptResetNatives();
    sprites.Init();
    RegisterWorldNatives(&sprites);
}

}  // namespace bench_script
