// File, folder and search wrappers with the engine's result conventions (-1 no file, 0 bytes,
// false). Every name goes through ResolvePath: either separator, any letter case.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kFileAttrReadOnly = 0x01;
constexpr uint32_t kFileAttrHidden = 0x02;
constexpr uint32_t kFileAttrSystem = 0x04;
constexpr uint32_t kFileAttrDirectory = 0x10;
constexpr uint32_t kFileAttrArchive = 0x20;
constexpr size_t kMaxPath = 260;

int FileOpen(const char* name, int mode);
int FileCreate(const char* name, uint32_t attributes);
// Creates the file only when no file of that name exists (-1 otherwise): a name taken this way
// is this caller's even when other processes pick names in the same folder.
int FileCreateNew(const char* name);
// Appends the bytes to the file (made when missing) with one write: a crash leaves at most a
// shorter last piece, never bytes of two appends mixed. True when every byte was written.
bool FileAppend(const char* name, const void* bytes, uint32_t n);
int FileClose(int handle);
uint32_t FileRead(int handle, void* buffer, uint32_t n);
uint32_t FileWrite(int handle, const void* buffer, uint32_t n);
int64_t FileSeek(int handle, int64_t distance, int method);
uint32_t FileGetSize(int handle);
bool FileDelete(const char* name);
bool FileMove(const char* oldName, const char* newName);
bool FileMoveReplace(const char* oldName, const char* newName);
int32_t FileGetAttributes(const char* name);
bool FileExists(const char* name);
// Last-write time of a file in seconds since 1970 (false when there is no such file).
bool FileGetWriteTime(const char* name, int64_t* seconds);
bool IsDirectory(const char* name);
bool FileMakeDir(const char* name);
bool RemoveFolder(const char* name);
uint32_t GetCurrentFolder(char* buffer, uint32_t size);
bool SetCurrentFolder(const char* name);
uint32_t GetSystemFolder(char* buffer, uint32_t size);
uint32_t GetWindowsFolder(char* buffer, uint32_t size);
void SetBaseFolder(const char* text);
const char* GetBaseFolder();
// Buffers: drive 3, folder/name/extension kMaxPath bytes each; any may be null.
void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension);
char* PathToForwardSlashes(const char* source, char* destination);

// Search: the filter accepts attributes A when A & F != 0 (bit 31 clear), or, with bit 31 set,
// when A has no folder bit and every other bit of F is in A.
struct FileSearch;
FileSearch* FileFindFirst(const char* pattern, uint32_t filter, char* nameOut /* kMaxPath */);
int FileFindNext(FileSearch* search, char* nameOut /* kMaxPath */);
void FileFindClose(FileSearch* search);
uint32_t FileFindAttributes(FileSearch* search);
bool FileFilterAccepts(uint32_t filter, uint32_t attributes);

// Walk: callback(folder, name, attributes, search, user); 0 stops the walk. With recurse set a
// sub-folder is reported once, after its contents, when the filter accepts folders.
using FileWalkCallback = int (*)(const char* folder, const char* name, uint32_t attributes, FileSearch* search,
                                 void* user);
int FileWalk(const char* path, uint32_t filter, bool recurse, FileWalkCallback callback, void* user);
