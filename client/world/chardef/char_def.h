// The character definition file "setting\chardef.xml", read once per run.
#pragma once

// Reads the file on the first call (later calls do nothing); true when it was read.
bool LoadCharDef();
bool IsCharDefLoaded();
void ResetCharDef();  // tests
