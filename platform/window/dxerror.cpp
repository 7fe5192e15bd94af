// Last-error record, error-text table and the error text of the platform library.
#include "platform/window/dxerror.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMaxErrorFileName = 4096;

struct LastError {
    uint32_t code = 0;
    std::string file;
    int line = 0;
};

LastError& Last() {
    static LastError last;
    return last;
}

std::map<uint32_t, std::string>& Texts() {
    static std::map<uint32_t, std::string> texts;
    return texts;
}

char g_errorText[kDxErrorTextSize];

// Splits a path into its name and extension; folders and a drive prefix are dropped. Both
// separators count.
void SplitName(const char* path, std::string* name, std::string* ext) {
    std::string_view p = path ? path : "";
    size_t cut = p.find_last_of("/\\:");
    std::string_view base = cut == std::string_view::npos ? p : p.substr(cut + 1);
    size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos) {
        *name = base;
        ext->clear();
    } else {
        *name = base.substr(0, dot);
        *ext = base.substr(dot);
    }
}

}  // namespace

void SetDxError(uint32_t code, const char* sourcePath, int line) {
    std::string name, ext;
    SplitName(sourcePath, &name, &ext);
    LastError& last = Last();
    last.code = code;
    last.file = (name + ext).substr(0, kMaxErrorFileName - 1);
    last.line = line;
}

void GetLastDxError(uint32_t* code, char* fileName, size_t fileNameSize, int* line) {
    const LastError& last = Last();
    if (code) *code = last.code;
    if (line) *line = last.line;
    if (fileName && fileNameSize > 0) {
        size_t n = std::min(last.file.size(), fileNameSize - 1);
        std::memcpy(fileName, last.file.data(), n);
        fileName[n] = '\0';
    }
}

int FormatDxError(uint32_t code, const char* sourcePath, int line, const char* extraText) {
    std::string name, ext;
    SplitName(sourcePath, &name, &ext);
    auto found = Texts().find(code);
    const char* codeText = found == Texts().end() ? "Unknown error." : found->second.c_str();
    int n;
    if (extraText) {
        n = std::snprintf(g_errorText, sizeof g_errorText, "%s\n\n=>%s(File=%s%s, Line=%d, Code=%x)", extraText,
                          codeText, name.c_str(), ext.c_str(), line, static_cast<unsigned>(code));
    } else {
        n = std::snprintf(g_errorText, sizeof g_errorText, "%s(File=%s%s, Line=%d, Code=%x)", codeText, name.c_str(),
                          ext.c_str(), line, static_cast<unsigned>(code));
    }
    if (n < 0) {
        g_errorText[0] = '\0';
        return 0;
    }
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(n), sizeof g_errorText - 1));
}

int FormatLastDxError() {
    const LastError& last = Last();
    return FormatDxError(last.code, last.file.c_str(), last.line, nullptr);
}

void RegisterDxErrorText(uint32_t code, const char* text) { Texts()[code] = text ? text : ""; }

void ClearDxErrorTexts() { Texts().clear(); }

const char* GetDxErrorText() { return g_errorText; }

void ClearDxErrorText() { std::memset(g_errorText, 0, sizeof g_errorText); }
