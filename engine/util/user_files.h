// Names of the files the client keeps per user: a name a server or a record gives (a
// character's, an account's, a guild's, a picture's) becomes part of a path only through
// UserFileComponent.
#pragma once
#include <cstddef>
#include <string>

// The longest component accepted, in bytes of UTF-8: two of them with a prefix and an extension
// still make a file name within the 255 bytes a file system allows.
constexpr size_t kMaxUserFileComponent = 100;

// The name, held in the client's code page, converted to UTF-8 into *utf8 and checked as one
// path component by the path-name validator (a Big5 trail byte 0x5C or 0x7C is part of a
// character, never a separator). False, traced, with *utf8 empty, for an empty name, a name that
// does not convert (or does not come back the same), a refused one (separators, "..", control
// characters, ':') or one over kMaxUserFileComponent bytes. An ASCII name comes out unchanged.
bool UserFileComponent(const char* codePageName, std::string* utf8);

// The path of a per-user file: fileName (built from UserFileComponent parts) checked once more as
// one path component and joined under folder ("save/data" + "Quest_1_a_b.data"; a folder's
// trailing '/' is not doubled). False, traced, with *path empty, for a refused file name (which
// so names no file: loading finds nothing, saving is skipped).
bool UserDataPath(const std::string& folder, const std::string& fileName, std::string* path);
