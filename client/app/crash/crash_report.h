// Crash reports: on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) the client writes
// "error.log" into its working folder (the registers of the signal context and the code bytes at
// the faulting instruction), tells the player and ends by the same signal. The handler runs on
// the thread's alternate signal stack and uses only async-signal-safe calls: no allocation, no
// stdio, no SDL. The notice box is shown by a second process, the program itself started with
// "--crash-notice". No dump file is written; with the debug setting the game window allows core
// dumps instead (AllowCoreDumps).
#pragma once
#include <signal.h>

#include <cstddef>

// The notice, as the system words it, and the box's title.
extern const char kCrashNoticeText[];
extern const char kCrashNoticeTitle[];

// 1: installs CrashExceptionFilter for the five signals (remembering the previous actions) and
// gives the calling thread an alternate signal stack; 0: puts the previous actions back.
// Returns whether the handler is installed afterwards.
bool InstallCrashHandler(int flag);
bool CrashHandlerInstalled();

// The handler: puts the previous actions back (a second fault goes there), writes "error.log",
// writes the notice line to stderr, runs the notice program and waits for it, then raises the
// signal again so that the process ends by it.
void CrashExceptionFilter(int signal, siginfo_t* info, void* context);

// The text of "error.log" for a signal context (a ucontext_t) in at most `size` bytes; returns
// its length. Async-signal-safe.
size_t FormatErrorLog(const void* context, char* buffer, size_t size);
// Creates (truncates) "error.log" in the current folder and writes the text at once; false when
// the file cannot be created. Async-signal-safe.
bool WriteErrorLog(const void* context);

// The program the handler starts with "--crash-notice" (default: this program, read at install
// time). Tests name another one.
void SetCrashNoticeProgram(const char* path);
// The first step of main: with "--crash-notice" as the first argument, shows the notice in a box
// (when a display is there) and returns true: the program then ends.
bool RunCrashNotice(int argc, char** argv);

// Raises the core-dump soft limit to the hard limit (the debug setting's full dump).
void AllowCoreDumps();

// Tests: the handler faults once more right after putting the previous actions back.
void SetCrashHandlerFaultForTest(bool fault);
