// Built-in keys, passwords and protocol constants, each overridable from the optional file
// "keys.ini" beside the program ([KEYS] Name = value). Nothing here is ever logged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Value of a key, or the built-in default when keys.ini does not set it.
std::string KeysGetString(std::string_view name, std::string_view builtInDefault);
// Numbers accept decimal or 0x-prefixed hexadecimal; a malformed value gives the default.
uint32_t KeysGetUInt(std::string_view name, uint32_t builtInDefault);

// Loads keys from a given file instead of the one beside the program (tests, tools); an
// empty path forgets every loaded value.
bool KeysLoadFile(const std::string& path);
void KeysReset();

// The folder of the running program, ending in '/'.
std::string ProgramFolder();

// Protocol constants the frame header uses; the design leaves their values open.
constexpr uint32_t kDefaultFrameLengthMask = 0x6A3D;
constexpr uint32_t kDefaultFrameChecksumSeed = 0x2B1F;

// Keys of the login conversation; the servers hold the same values (tools/loginserver reads
// the same keys.ini with the same defaults).
// Login-password key: its 16 characters are the 16 Blowfish key bytes.
constexpr const char kDefaultLoginPasswordKey[] = "4F1C9A27E85B03D6";
// Adapter-list key: 32 printable characters, the Blowfish key of the login requests' adapter data.
constexpr const char kDefaultAdapterListKey[] = "kV7#pQ2@xL9!mZ4$wR8%tN3^bH6&cJ1*";
// Member-site token key: 32 hexadecimal characters kept as text.
constexpr const char kDefaultMemberTokenKey[] = "9E2B6C41D07F835AA1C4E96F2B0D7358";
