// The client's texts by number: the message-text table (one text per 64-bit id) and the sheet
// table (30 texts per 64-bit id, the attributes "text1" to "text30"), the arena that holds them,
// the block store of texts that the data loader and the window manager own, and the language
// helpers (tag, folder redirection, UTF-8 test).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/charset/charset.h"  // IsUtf8CharSet

constexpr size_t kStringBlockSize = 32768;
constexpr int kSheetColumns = 30;
constexpr int kStringListMaxFiles = 64;
constexpr size_t kStringListPathSize = 128;  // 127 bytes and the terminator

// The one constant empty text every failed lookup returns; never written.
const char* GetEmptyText();

// String arena: texts never freed one by one.
void CreateStringArena();
// n bytes in the arena; a request larger than a block gets a block of its own.
char* AllocStringArena(size_t n);

bool LoadStringTables(const char* systemFile, int codePageKind);
bool LoadStringFile(const char* path, int codePageKind);
bool LoadSheetFile(const char* path, int codePageKind);
const char* GetMsgString(int64_t id);
// The column's text cut in place to the whole characters within the limit (the cut stays in the
// table); the empty text for a column above 29 or an absent id.
const char* GetSheetString(int64_t id, int column, int limit);
void FreeStringTables();
// Entries in the two tables (tools print them).
size_t MessageTextCount();
size_t SheetTextCount();

// Language helpers over the language state (client/data/strings/language.h).
const char* GetLanguageTag();
// The path with its first "big5" replaced by the language's folder word (unchanged when the
// folder word is "big5" or the path holds no "big5").
std::string LocalizePath(const char* path);

// A block store of texts (32,768-byte blocks, never freed one by one).
class CStaticString {
public:
    CStaticString();
    virtual ~CStaticString();
    CStaticString(const CStaticString&) = delete;
    CStaticString& operator=(const CStaticString&) = delete;

    bool AddBlock();
    // A copy of the text (null stores ""); "Memory exception" when it exceeds a block.
    virtual const char* StoreText(const char* text);
    // The whole characters that fit in n bytes when the text is longer than n bytes.
    virtual const char* StoreTextN(const char* text, int n);
    void FreeBlocks();

private:
    const char* StoreBytes(const char* text, size_t n);
    struct StringBlock {
        size_t remaining = 0;
        std::unique_ptr<char[]> base;
        char* cursor = nullptr;
    };
    std::vector<StringBlock> blocks_;
};
