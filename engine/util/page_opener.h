// The one way the launcher and the client open a web page: the user's browser program started
// directly with the address as its only argument (never through a shell), its child reaped.
#pragma once
#include <string>
#include <string_view>

// True for an "http://" or "https://" address without blanks or control characters.
bool IsOpenablePageAddress(std::string_view address);

// Starts `program` (looked up on the PATH when it has no slash) with the address as its one
// argument. False for an address IsOpenablePageAddress refuses, an empty program or a failed
// start. The child is waited for on a thread of its own, so no zombie stays behind.
bool OpenPageInBrowser(const std::string& program, const std::string& address);

// Tests stand in for the start of the browser program: while a recorder is set, an address that
// passes the check goes to it (with the program) instead of being started; null restores starting.
using PageSpawnRecorder = bool (*)(const std::string& program, const std::string& address);
void SetPageSpawnRecorder(PageSpawnRecorder recorder);
