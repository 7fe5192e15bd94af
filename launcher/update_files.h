// File steps that the update's downloading and installing share: paths of the description below
// our folders, whole-file reads and synced writes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace update_files {

// A path from a description below a folder of ours, as the file layer finds it: each component
// that exists in any letter case takes the name on disk, the rest keep the case given. One file
// has one name whatever the case or the separators of the description.
std::string GamePath(const std::string& folder, std::string_view systemPath);
bool ReadWholeFile(const std::string& path, std::string& out);
// Writes the text through a temporary file that reaches the disk before it is renamed into place.
bool WriteSyncedFile(const std::string& path, const std::string& text);
// KB/s for a number of bytes in milliseconds (0 for no time).
inline double Speed(int64_t bytes, uint32_t ms) { return ms ? static_cast<double>(bytes) * 1000.0 / ms / 1024.0 : 0.0; }

}  // namespace update_files
