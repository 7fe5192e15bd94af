// The pak file layer: one handle space for loose files, entries of "PAKS" archives and entries of
// zip-format archives, mounting of both archive formats, entry search, and whole-file loading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pak/zip_archive.h"

// A mounted "PAKS" archive is named by 0x50410000 | (record + 1); zip-format archives by their
// own handles (0x56410000 | slot).
constexpr int kPaksArchiveTag = 0x50410000;
constexpr int kPaksMaxArchives = 8;
constexpr int kPaksMaxOpen = 32;

void PakInit();
int PakMount(const char* fileName, int mode);
int PakUnmount(int archive);
void PakUnmountAllPaks();
void PakShutdown();
bool PakIsPaksArchive(int archive);

int PakOpen(const char* name, int mode);
uint32_t PakRead(int handle, void* buffer, uint32_t n);
int64_t PakSeek(int handle, int64_t distance, int method);
uint32_t PakGetSize(int handle);
int PakWrite(int handle, const void* buffer, uint32_t n);
int PakClose(int handle);
int PakCreateFile(int archive, const char* name, uint32_t flags);
int PakCreateInArchive(int archive, const char* name, uint32_t flags);

// Search over all archives ("PAKS" first); names out hold kMaxPath (260) bytes.
int PakFindFirst(const char* pattern, uint32_t filter, char* nameOut);
int PakFindNext(char* nameOut);
int PakFindArchive();
uint32_t PakFindOffset();
uint32_t PakFindSize();
int PakFindFirstIn(int archive, const char* pattern, uint32_t filter, char* nameOut);
int PakFindNextIn(int archive, char* nameOut);

bool PakFileExists(const char* name);
// The one whole-file read of the layer, for every loader: reads an open file (loose file, "PAKS"
// entry or zip-format entry) from its start into out in pieces, so memory follows the bytes that
// really arrive. A zip entry's declared size is checked against its packed size and its method's
// largest expansion before anything is read; the read fails at the first byte beyond the declared
// size and when fewer arrive. False (out empty) on any failure.
bool PakReadWhole(int handle, std::vector<uint8_t>& out);
bool PakReadWhole(int handle, std::string& out);
// Allocated with MemAlloc (at least one byte); the caller frees it with MemFree. 0 when missing.
uint32_t LoadWholeFile(const char* name, uint8_t** bufferOut);
// n = -1 reads to the end.
uint32_t LoadFilePart(const char* name, uint32_t offset, int64_t n, uint8_t** bufferOut);

// The folder of the "PAKS" rewrite's temporary files (per user, 0700), ending in '/'.
const char* PakTempFolder();
// Generation that the next opened "PAKS" entry receives (for tests).
uint32_t PakNextGeneration();
void PakSetNextGeneration(uint32_t generation);
