// The one writer of private-profile files ("language.ini", "steam.ini", ...) shared by the
// client and the launcher, and the whole-file atomic write it is built on.
#pragma once
#include <string>
#include <string_view>

// Writes bytes to path through a temporary file in the same folder and a rename, so the file is
// either the old one or the whole new one. A new file gets mode 0644 (less the umask), an
// existing one keeps its mode. False on any failure (the temporary file is removed).
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same with the file's mode given (less nothing): for files only their owner may read. A
// symbolic link at path is replaced, never written through.
bool WriteFileAtomicWithMode(const std::string& path, std::string_view bytes, unsigned mode);
// Writes bytes to a new file at path, never replacing one: a temporary file in the same folder
// gets the whole content (flushed to disk) and is then moved into place only if nothing, not
// even a symbolic link, holds the name by then. False when the name exists or on any failure
// (the temporary file is removed); of two writers racing for one name exactly one succeeds.
bool WriteFileAtomicNoReplace(const std::string& path, std::string_view bytes);

// Sets key = value in [section] (names compared without regard to letter case, blanks around
// them ignored): the key's line is replaced; a missing key is added after the section's last
// key; a missing section is appended with the key. Every other byte of the file stays as it
// was; added lines end like the file's first line (CR LF when the file has none). The file is
// created when missing. False when it cannot be written.
bool WriteIniFileValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value);
// The same change on the file's bytes in memory.
std::string SetIniTextValue(std::string text, std::string_view section, std::string_view key, std::string_view value);
