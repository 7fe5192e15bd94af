// The game folder's archives in the client's mounting order, and the character set that the
// system define file chooses, applied as the game window's start-up does.
#pragma once

// "data1.pak" .. "data4.pak", "music.pak", "update.pak", "update2.pak" .. "update31.pak".
constexpr int kGameArchiveCount = 37;
const char* GameArchiveName(int index);  // null outside 0..36
// Mounts every archive of the list that is present (mode 0); returns how many were mounted.
int MountGameArchives();

// Reads the attribute "charset" of the define file's node "charset" and, when present, selects
// the character set, the text code-page kind and the table code-page kind. False only when the
// file cannot be opened.
bool ApplySystemCharset(const char* systemFile);
