// The life of the client process: language choice, instance slot, engine and archives, the
// game window's start-up, loop and shut-down, the error box and the exit status.
#pragma once
#include <string>

// Reads [SETTING] Language of "language.ini" in the current folder and sets the language state:
// 1 "big5", 2 "gb", 3 "sjis", 4 "eng"; any other value or a missing file sets 1 and writes
// Language = 1 back (every other byte of the file kept).
void ReadLanguageIni();

// Instance slots: the lock file "corvanlux_ZMR_<n>.lock" (n 0 to 4) in the private runtime folder.
constexpr int kInstanceSlots = 5;
std::string InstanceSlotLockPath(int slot);
// Takes the lowest free slot (held until ReleaseInstanceSlot); -1 when all five are taken.
int TakeInstanceSlot();
void ReleaseInstanceSlot();

// SIGTERM and SIGINT set a flag that the game window's next update turns into its close.
void InstallQuitSignals();
// True once per received signal.
bool TakeQuitSignal();

// Shows the start-up error text: on stderr always, in a box titled "Error" through the window
// (or the box hook) as well. Nothing when the text is empty.
void ShowStartupError(const char* text);
// Tests: the box is recorded here instead of shown (null shows it).
using ErrorBoxHook = void (*)(const char* text, const char* caption);
void SetErrorBoxHook(ErrorBoxHook hook);

// The whole program after the libraries above the shell registered themselves: 0 for a normal
// close or no free slot, 1 when start-up failed.
int RunClient(int argc, char** argv);
