// The one way from a name in the code page to a component of a per-user file's name.
#include "engine/util/user_files.h"

#include <cstring>

#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"

bool UserFileComponent(const char* codePageName, std::string* utf8) {
    std::string converted;
    if (utf8) utf8->clear();
    if (!codePageName || !*codePageName) {
        TraceRecord("UserFile:emptyName");
        return false;
    }
    // The conversion replaces what it cannot read; a name that does not come back byte for
    // byte would name another character's file.
    std::string back;
    if (!AnsiToUtf8String(converted, codePageName) || !Utf8ToAnsiString(back, converted.c_str()) ||
        back != codePageName) {
        TraceRecord("UserFile:notConverted", nullptr, static_cast<int32_t>(std::strlen(codePageName)));
        return false;
    }
    if (converted.size() > kMaxUserFileComponent || !IsSafePathName(converted, PathNameKind::SingleComponent)) {
        TraceRecord("UserFile:refusedName", nullptr, static_cast<int32_t>(converted.size()));
        return false;
    }
    if (utf8) *utf8 = std::move(converted);
    return true;
}

bool UserDataPath(const std::string& folder, const std::string& fileName, std::string* path) {
    if (path) path->clear();
    if (fileName.empty() || fileName.size() > 255 || !IsSafePathName(fileName, PathNameKind::SingleComponent)) {
        TraceRecord("UserFile:refusedPath", nullptr, static_cast<int32_t>(fileName.size()));
        return false;
    }
    if (path) {
        *path = folder;
        if (!path->empty() && path->back() != '/') *path += '/';
        *path += fileName;
    }
    return true;
}
