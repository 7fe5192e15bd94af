// The process-wide ini and text definition store: files of [SECTION] and key = value lines are
// appended to one store and looked up as "SECTION\\KEY" without regard to letter case, with the
// n-th occurrence of a key, #define lines and #include'd files of symbolic numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// Results: 1 success, -1 failure (outputs untouched), unless stated.
int IniOpen(const char* fileName);
int IniOpenPacked(const char* fileName);
int IniAppendText(const char* text, size_t length);
void IniClose();
// 0: ';' also ends key and section names; 1: ';' belongs to names (the client's mode).
void IniSetParseMode(int mode);
int IniGetParseMode();

// lookup is "SECTION\\KEY"; n counts from 1. The value is cut to size bytes (terminator
// included) at a whole character of the current character set.
int IniGetString(const char* lookup, int n, char* buffer, size_t size);
int IniGetInt(const char* lookup, int n, int* out);

// Section handles: 0 and -1 mean none.
int IniFindSection(const char* name);
int IniFindNextSection(const char* name, int handle);
int IniCountSections(const char* name);
// A null key counts every key of the section.
int IniGetSectionString(int handle, const char* key, int n, char* buffer, size_t size);
int IniGetSectionInt(int handle, const char* key, int n, int* out);
// Numbers and symbolic names ("%NAME" or "NAME" looked up as "DEFINE\\NAME"); 0 when missing.
uint32_t IniGetDefine(const char* text);

struct IniState;

// A store of its own with the same dialect and lookups, for a file read beside the process-wide
// store (a per-user file): appending to it or dropping it leaves the process-wide store's text
// as it is. Its parse mode is the process-wide one at construction.
class IniDocument {
public:
    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    int AppendText(const char* text, size_t length);
    int FindSection(const char* name) const;
    int FindNextSection(const char* name, int handle) const;
    int GetSectionString(int handle, const char* key, int n, char* buffer, size_t size) const;
    int GetSectionInt(int handle, const char* key, int n, int* out) const;

private:
    std::unique_ptr<IniState> state_;
};
