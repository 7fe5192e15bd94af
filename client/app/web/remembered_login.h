// The remembered login: the token the login server hands out, kept for seven days in a file
// only the user can read ("GAME_SAVE_V1", the length, the text scrambled with the save-file key).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Seconds a remembered login stays usable.
constexpr int64_t kRememberedLoginSeconds = 604800;
// Longest text a remembered-login file may hold; a longer length field marks the file damaged.
constexpr uint32_t kRememberedTextLimit = 8192;

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; "" when neither is set.
std::string UserDataFolder();
// The file below the data folder: "Tindrel/ZMR/data.bin", with "InsideTest" (platform 1) or
// "OutsideTest" (platform 2) before the file name.
std::string RememberedLoginRelativePath(int platform);

// Each byte XOR the save-file key's byte at the same index modulo the key's length; the same
// call unscrambles.
std::string ScrambleText(std::string_view text);
// The file's bytes for a plain text, and the plain text of a file's bytes ("" for a wrong
// header, a length beyond the bytes or above the limit).
std::string ComposeRememberedFile(std::string_view plain);
std::string ParseRememberedFile(std::string_view bytes);

// Reads the file without following a symbolic link; "" when it cannot be read or is damaged.
std::string ReadRememberedFile(const std::string& path);
// Creates the folders of the relative path below `base` (mode 0700 when new) and writes the
// file atomically with mode 0600. False when nothing was written.
bool WriteRememberedFile(const std::string& text, const std::string& base, const std::string& relativePath);

// The plain text of a login: account, token and the time of saving, joined by "%&&%".
std::string RememberedText(const std::string& account, const std::string& token, int64_t savedAt);

struct RememberedLogin {
    std::string account;  // at most 20 bytes
    std::string token;
};
enum class RememberedVerdict { None, Use, Expired };
// What a file's text means at `now`: None for an empty or damaged text (not exactly three
// non-empty parts, a time that is not a number), Expired for a time more than seven days
// past, else Use (a time in the future too) with the login filled in.
RememberedVerdict JudgeRememberedText(const std::string& text, int64_t now, RememberedLogin* login);
