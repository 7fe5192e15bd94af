// The one way an address from a server or from data (a mail's link, the store's token page, an
// activity's page) is opened: only an "http://" or "https://" address without blanks or control
// characters reaches the browser program of "web.ini", as its one argument and never through a
// shell. Anything else starts nothing and is traced with its scheme and host only.
#pragma once
#include <string>

// True when the browser program was started with the address.
bool OpenExternalPage(const std::string& address);
