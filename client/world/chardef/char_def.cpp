// Character definition file: opened once; its records are read by the character code that uses them.
#include "client/world/chardef/char_def.h"

#include "engine/config/xml_parse.h"

namespace {
bool tried = false;
bool loaded = false;
}  // namespace

bool LoadCharDef() {
    if (tried) return loaded;
    tried = true;
    loaded = XmlOpen("setting\\chardef.xml") == 0;
    if (loaded) XmlClose();
    return loaded;
}

bool IsCharDefLoaded() { return loaded; }
void ResetCharDef() { tried = loaded = false; }
