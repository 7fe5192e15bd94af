// Zip-format pak archives: mounting (plain zip and the own variant, also appended to a program
// file), the sorted upper-case name index, lookup, wildcard search, reading entries, writing
// entries and directories, reverting and compact rewriting, and the small zlib buffer helpers.
#pragma once
#include <cstddef>
#include <cstdint>

// Archive handles: 0x56410000 | slot (slots 1..64). Entry handles: 0x8000 | (30000 + slot).
constexpr int kPakArchiveTag = 0x56410000;
constexpr int kPakEntryBase = 30000;
constexpr int kPakEntrySlots = 50;
constexpr int kPakArchiveSlots = 64;

// Mode: 0 read, 1 write, 2 read and write; bit 31 set accepts only an own-variant archive.
constexpr uint32_t kPakMountOwnOnly = 0x80000000u;

int PakArchiveMount(const char* fileName, uint32_t mode);
int PakArchiveUnmount(int archive);
int PakArchiveUnmountAll();
int PakArchiveEntryCount(int archive);
size_t PakIndexMemory(int archive);
void PakArchiveSort(int archive, int kind);  // 0 by name, 1 by data offset
void PakSetPassword(int archive, const char* text);
char PakSetSlashMode(bool on);
void PakSetCrcCheck(bool on);
bool PakIsEntryHandle(int handle);
bool PakArchiveIsOwnVariant(int archive);

// Reading entries.
int PakOpenEntry(const char* name, int flag);
int PakOpenEntryIn(int archive, const char* name, int flag);
uint32_t PakReadEntry(int handle, void* buffer, uint32_t n);
// Reads an entry whole from its start, whatever its position, handing the bytes to sink in pieces
// as they are decoded (so memory follows the real data, never the declared size). The declared
// size is checked against the packed size and the method's largest expansion first; the read
// fails at the first byte beyond the declared size, when fewer arrive, and (with the CRC check
// on) on a CRC-32 mismatch. PakReadWhole (pak.h) is the form that loaders use.
using PakByteSink = void (*)(void* context, const uint8_t* data, uint32_t n);
bool PakReadEntryWhole(int handle, PakByteSink sink, void* context);
int64_t PakSeekEntry(int handle, int64_t distance, int method);
uint32_t PakEntrySize(int handle);
uint32_t PakEntryPackedSize(int handle);
bool PakEntryCrcIs(int handle, uint32_t crc);
int PakOpenCount();
int PakCloseEntry(int handle);

// Entry search. Names out hold kMaxPath (260) bytes. Results 1 or -1.
int PakFindFirstEntry(const char* pattern, uint32_t filter, char* nameOut);
int PakFindNextEntry(char* nameOut);
int PakFindFirstEntryIn(int archive, const char* pattern, uint32_t filter, char* nameOut);
int PakFindNextEntryIn(int archive, char* nameOut);
// Of the last match of the entry search.
int PakFindEntryArchive();
uint32_t PakFindEntryOffset();
uint32_t PakFindEntrySize();
uint32_t PakFindEntryPackedSize();
uint32_t PakFindEntryCrc();
uint16_t PakFindEntryMethod();

// Writing (the launcher and tools).
constexpr uint32_t kPakCreateStored = 0x80000000u;
constexpr uint32_t kPakCreateBest = 0x20000000u;
constexpr uint32_t kPakCreateAlwaysAdd = 0x10000000u;
bool PakArchiveCreate(const char* fileName, bool ownVariant);
int PakArchiveRebuild(const char* fileName);
void PakArchiveRevertAll();
int PakCreateEntry(const char* name, uint32_t flags);
int PakCreateEntryIn(int archive, const char* name, uint32_t flags);
int PakCreateEntryChecked(const char* name, uint32_t flags, uint32_t checkValue);
uint32_t PakWriteEntry(int handle, const void* buffer, uint32_t n);
int PakDeleteEntry(const char* name);
int PakDeleteEntryIn(int archive, const char* name);

// zlib buffers: one zlib stream whose first byte is XORed with a fixed value.
uint32_t ZlibCompress(void* destination, const void* source, uint32_t n, uint32_t capacity);
uint32_t ZlibCompressLevel(void* destination, const void* source, uint32_t n, uint32_t capacity, int level);
uint32_t ZlibUncompress(void* destination, const void* source, uint32_t n, uint32_t capacity);
void ZlibSetFirstByteXor(uint8_t value);
uint32_t ZlibCompressBound(uint32_t n);
