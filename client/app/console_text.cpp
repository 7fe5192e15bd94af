// Standard output from the client's code page to the locale's character set, through the
// engine's text conversions (iconv), as a glibc cookie stream in the place of stdout or stderr.
#include "client/app/console_text.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <string>

#include "engine/charset/charset.h"
#include "engine/util/text_convert.h"

namespace {

constexpr int kCodePageUtf8 = 65001;

// Upper case without '-' and '_': "utf-8", "UTF8" and "Shift_JIS" compare as their glibc forms.
std::string CodesetKey(std::string_view name) {
    std::string key;
    for (char c : name)
        if (c != '-' && c != '_') key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return key;
}

// Every byte above ASCII as '?': the text when the code page cannot be read at all.
std::string AsciiOnly(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

}  // namespace

std::string LocaleCodeset() {
    // The program itself keeps the "C" locale (its byte walkers and case changes depend on
    // it), so the user's locale is looked at and put back.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* name = nl_langinfo(CODESET);
        codeset = name ? name : "";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

int CodePageForCodeset(std::string_view codeset) {
    static const struct {
        const char* key;
        int codePage;
    } kCodesets[] = {
        {"UTF8", kCodePageUtf8}, {"BIG5", 950},      {"BIG5HKSCS", 950}, {"CP950", 950},     {"GBK", 936},
        {"GB2312", 936},         {"GB18030", 936},   {"EUCCN", 936},     {"CP936", 936},     {"SHIFTJIS", 932},
        {"SJIS", 932},           {"CP932", 932},     {"EUCKR", 949},     {"CP949", 949},     {"ISO88591", 1252},
        {"CP1252", 1252},
    };
    const std::string key = CodesetKey(codeset);
    for (const auto& row : kCodesets)
        if (key == row.key) return row.codePage;
    return 0;
}

std::string ConsoleTextConverter::Convert(std::string_view piece) {
    std::string text = pending_;
    text.append(piece);
    pending_.clear();
    // A character whose bytes run past the piece's end waits for the next piece.
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : static_cast<size_t>(std::max(1, CharSetLeadByteLength(byte)));
        if (i + length > text.size()) {
            pending_ = text.substr(i);
            text.resize(i);
            break;
        }
        i += length;
    }
    return ToTerminal(text);
}

std::string ConsoleTextConverter::Finish() {
    std::string out = AsciiOnly(pending_);
    pending_.clear();
    return out;
}

std::string ConsoleTextConverter::ToTerminal(std::string_view text) const {
    if (text.empty()) return {};
    std::u16string wide;
    // Not strict: a byte that is no character of the code page becomes '?' here.
    if (!CodePageToWide(wide, text, 0)) return AsciiOnly(text);
    // iconv passes a few bytes that are no character of the code page as C1 controls (0x80 in
    // CP950); they are no text for a terminal either.
    for (char16_t& unit : wide)
        if (unit >= 0x80 && unit <= 0x9F) unit = u'?';
    std::string out;
    if (terminalCodePage_ == kCodePageUtf8) {
        if (WideToUtf8(out, wide)) return out;
    } else if (terminalCodePage_ != 0) {
        if (WideToCodePage(out, wide, terminalCodePage_)) return out;
    }
    // An ASCII terminal (or a refused conversion): one '?' for each character above ASCII.
    out.clear();
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        out.push_back('?');
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] <= 0xDFFF;
        if (pair) ++i;
    }
    return out;
}

ConsoleStream::ConsoleStream(std::FILE*& stream) : stream_(stream), converter_(CodePageForCodeset(LocaleCodeset())) {
    cookie_io_functions_t functions{};
    functions.write = &ConsoleStream::Write;
    functions.close = &ConsoleStream::Close;
    std::FILE* converting = fopencookie(this, "w", functions);
    if (!converting) return;
    std::fflush(stream_);
    // Unbuffered: every write is converted and handed on at once, so nothing is left in this
    // stream for the library's flush at exit.
    std::setvbuf(converting, nullptr, _IONBF, 0);
    original_ = stream_;
    converting_ = converting;
    stream_ = converting;
}

ConsoleStream::~ConsoleStream() {
    if (!converting_) return;
    stream_ = original_;
    std::fclose(converting_);  // Close writes what a cut character left
    converting_ = nullptr;
}

ssize_t ConsoleStream::Write(void* self, const char* bytes, size_t size) {
    auto* console = static_cast<ConsoleStream*>(self);
    const std::string out = console->converter_.Convert(std::string_view(bytes, size));
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), console->original_);
    std::fflush(console->original_);
    return static_cast<ssize_t>(size);
}

int ConsoleStream::Close(void* self) {
    auto* console = static_cast<ConsoleStream*>(self);
    const std::string out = console->converter_.Finish();
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), console->original_);
    std::fflush(console->original_);
    return 0;
}
