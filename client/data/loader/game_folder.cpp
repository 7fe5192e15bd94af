// Archive mounting order and the define file's character set.
#include "client/data/loader/game_folder.h"

#include <string>

#include "client/data/table/table_file.h"
#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/config/xml_parse.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"

namespace {
// Mounts the game's archives by walking one fixed name table from front to back, and applies the
// character set chosen in an XML file. The table's order is both the mounting order and the index
// GameArchiveName takes, so moving an entry changes both.
const char* const kArchiveNames[kGameArchiveCount] = {
    "data1.pak",    "data2.pak",    "data3.pak",    "data4.pak",    "music.pak",    "update.pak",
    "update2.pak",  "update3.pak",  "update4.pak",  "update5.pak",  "update6.pak",  "update7.pak",
    "update8.pak",  "update9.pak",  "update10.pak", "update11.pak", "update12.pak", "update13.pak",
    "update14.pak", "update15.pak", "update16.pak", "update17.pak", "update18.pak", "update19.pak",
    "update20.pak", "update21.pak", "update22.pak", "update23.pak", "update24.pak", "update25.pak",
    "update26.pak", "update27.pak", "update28.pak", "update29.pak", "update30.pak", "update31.pak",
};
}  // namespace

const char* GameArchiveName(int index) {
    return index >= 0 && index < kGameArchiveCount ? kArchiveNames[index] : nullptr;
}

int MountGameArchives() {
    int mounted = 0;
    for (const char* name : kArchiveNames) {
        if (!FileExists(name)) continue;  // a missing archive is not an error
        // An archive that is present but answers zero or less is left out of the count, and the
        // loop goes on to the next name.
        if (PakMount(name, 0) > 0) ++mounted;
    }
    return mounted;
}

bool ApplySystemCharset(const char* systemFile) {
    CXMLParse xml;
    if (!xml.Load(systemFile, GetTextCodePageKind(), 0)) return false;
    XmlNode* node = xml.FindNode("charset");
    int setting = 0;
    // Without the node or its attribute the current selections stay as they are and the result is
    // still true.
    if (XmlIsNode(node) && xml.GetAttrInt(node, "charset", 1, &setting)) {
        int kind = CharSetKindFromSetting(setting);
        CharSetSelect(kind);
        SetTextCodePageKind(kind);
        // The table reader takes its own kind, so the character set kind is converted for it.
        SetTableCodePageKind(TextCodePageKindFromCharSetKind(kind));
    }
    return true;
}
