// The mall layout as far as the data load needs it: the layout file that the system define file
// names. Its contents come with the mall features.
#pragma once

// The first "load" value (cut to 127 bytes) of the system define file's element "malllayout"
// names the layout file, which is opened and closed. True when the define file or the element
// is missing, or the layout file opens; false when the named layout file cannot be opened.
bool LoadMallLayout(const char* systemFile);

// Registers LoadMallLayout with the master data loader (for the program's life).
void RegisterMallLayoutLoader();
