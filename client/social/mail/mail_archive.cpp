// The local mail archive: writing received and sent mails as XML files under a free number,
// reading the sent box back, deleting a sent-box mail's file, and the archive's time texts.
#include "client/social/mail/mail_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "engine/config/profile_writer.h"
#include "engine/config/xml_parse.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"
#include "engine/util/user_files.h"

namespace {

constexpr int kSavedText = 212;
// The element's name (999) and the attribute names: sender 993, subject 994, time 995,
// content 996, receiver 997, copy list 998. The ALIAS line maps the fixed names to them.
struct ArchiveName {
    const char* fixed;
    int text;
};
constexpr ArchiveName kMailName{"mail", 999};
constexpr ArchiveName kSenderName{"sender", 993};
constexpr ArchiveName kSubjectName{"subject", 994};
constexpr ArchiveName kTimeName{"time", 995};
constexpr ArchiveName kContentName{"content", 996};
constexpr ArchiveName kReceiverName{"receiver", 997};
constexpr ArchiveName kCopyName{"cc", 998};

// A number of files of one name and day past which the search for a free number stops.
constexpr int kMaxArchiveNumber = 1000000;

// Text of the client's code page as UTF-8; bytes that do not convert become '?'.
std::string ToUtf8(const char* text) {
    std::string out;
    if (!text || !*text) return out;
    if (AnsiToUtf8String(out, text)) return out;
    out.clear();
    for (const char* p = text; *p; ++p) out += static_cast<unsigned char>(*p) < 0x80 ? *p : '?';
    return out;
}

// A text as an attribute value: escaped in the client's code page by whole characters (no
// second byte of a double-byte character is an ASCII sign that needs escaping, while a UTF-8
// text walked as Big5 would hide them), tabs and carriage returns too (an attribute would read
// them back as spaces), then converted to UTF-8. The buffer has room for the whole text escaped
// (six bytes a byte), so nothing is cut.
std::string Escaped(const char* codePageText) {
    const char* text = codePageText ? codePageText : "";
    std::string escaped(std::strlen(text) * 6 + 1, '\0');
    escaped.resize(XmlEscape(text, escaped.data(), escaped.size()));
    std::string out;
    for (size_t i = 0; i < escaped.size();) {
        const int length = std::max(1, CharSetStepLen(escaped.c_str() + i));
        if (length == 1 && escaped[i] == '\t') out += "&#9;";
        else if (length == 1 && escaped[i] == '\r') out += "&#13;";
        else out.append(escaped, i, static_cast<size_t>(length));
        i += static_cast<size_t>(length);
    }
    return ToUtf8(out.c_str());
}

// The localised name as the file's element or attribute name; the fixed name when the text is
// missing or is no XML name (which would break the file).
std::string LocalName(const ArchiveName& name) {
    const std::string utf8 = ToUtf8(GetMsgString(name.text));
    bool ok = !utf8.empty() && !(utf8[0] >= '0' && utf8[0] <= '9') && utf8[0] != '-' && utf8[0] != '.';
    for (unsigned char c : utf8)
        ok = ok && (c >= 0x80 || std::isalnum(c) || c == '_' || c == '-' || c == '.');
    return ok ? utf8 : name.fixed;
}

std::string TimeText(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", local.tm_year - 100, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

std::string DateText(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_year - 100, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string Attribute(const ArchiveName& name, const std::string& escapedValue) {
    return " " + LocalName(name) + "=\"" + escapedValue + "\"";
}

// The five lines of a file around the mail element's attributes (lines end with CR LF).
std::string MailFile(const std::string& attributes) {
    std::string alias = "\t<ALIAS";
    for (const ArchiveName* n : {&kMailName, &kSenderName, &kSubjectName, &kTimeName, &kContentName, &kReceiverName, &kCopyName})
        alias += " " + std::string(n->fixed) + "=\"" + LocalName(*n) + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<root>\r\n\t<" + LocalName(kMailName) + attributes + "/>\r\n" +
           alias + "/>\r\n</root>\r\n";
}

// Writes the file under "Mail/<folder>/<name>_<date>_<number>.xml" with the first number from 0
// whose name is free (digits: the least width of the number), never replacing a file: a name
// taken meanwhile by another writer moves on to the next number.
bool WriteArchiveFile(const char* folder, const char* codePageName, const std::string& date, int digits,
                      const std::string& content, MailArchiveSave* saved) {
    const std::string mailFolder = std::string("Mail\\") + folder;
    if (!MakeDirectory("Mail") || !MakeDirectory(mailFolder.c_str())) return false;
    std::string utf8Name, shownName;
    MailFileNamePart(codePageName, &utf8Name, &shownName);
    for (int number = 0; number < kMaxArchiveNumber; ++number) {
        char tail[32];
        std::snprintf(tail, sizeof tail, "_%s_%0*d.xml", date.c_str(), digits, number);
        const std::string diskName = utf8Name + tail;
        const std::string lookup = mailFolder + "\\" + diskName;
        if (FileExists(lookup.c_str())) continue;
        const std::string path = "Mail/" + std::string(folder) + "/" + diskName;
        if (!WriteFileAtomicNoReplace(path, content)) {
            if (FileExists(lookup.c_str())) continue;  // another writer took the number
            return false;
        }
        if (saved) {
            saved->path = path;
            saved->shownName = mailFolder + "\\" + shownName + tail;
        }
        return true;
    }
    return false;
}

}  // namespace

int64_t ParseMailTime(const char* text) {
    int numbers[6] = {};
    int count = 0;
    if (text) {
        const size_t length = std::strlen(text);
        size_t i = 0;
        int digits = 0;
        while (i < length && text[i] != '\n' && digits <= 12) {
            if (text[i] < '0' || text[i] > '9') {
                ++i;
                continue;
            }
            int value = text[i] - '0';
            ++digits;
            if (i + 1 < length && text[i + 1] >= '0' && text[i + 1] <= '9') {
                value = value * 10 + (text[i + 1] - '0');
                ++digits;
            }
            if (count < 6) numbers[count++] = value;
            i += 2;
        }
    }
    tm local{};
    local.tm_year = numbers[0] + 100;
    local.tm_mon = numbers[1] - 1;
    local.tm_mday = numbers[2];
    local.tm_hour = numbers[3];
    local.tm_min = numbers[4];
    local.tm_sec = numbers[5];
    local.tm_isdst = 0;
    return static_cast<int64_t>(mktime(&local));
}

void MailFileNamePart(const char* codePageName, std::string* utf8, std::string* shown) {
    std::string name = codePageName ? codePageName : "";
    for (size_t i = 0; i < name.size();) {
        const int length = CharSetStepLen(name.c_str() + i);
        if (length <= 0) break;
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (length == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')) name[i] = '_';
        i += static_cast<size_t>(length);
    }
    if (name.empty() || name == "." || name == "..") name = "_";
    std::string converted;
    if (!UserFileComponent(name.c_str(), &converted)) {
        name = "_";
        converted = "_";
    }
    if (utf8) *utf8 = converted;
    if (shown) *shown = name;
}

bool SaveReceivedMail(const MailRecord& mail, MailArchiveSave* saved) {
    const std::string attributes = Attribute(kSenderName, Escaped(mail.Sender)) + Attribute(kSubjectName, Escaped(mail.Subject)) +
                                   Attribute(kTimeName, TimeText(mail.SendTime)) +
                                   Attribute(kContentName, Escaped(mail.Body ? mail.Body->c_str() : ""));
    return WriteArchiveFile("inbox", mail.Sender, DateText(mail.SendTime), 3, MailFile(attributes), saved);
}

bool SaveSentMail(const SentMailFields& fields, MailArchiveSave* saved) {
    const int64_t now = ClockWallSeconds();
    const std::string attributes =
        Attribute(kReceiverName, Escaped(fields.receiver)) + Attribute(kCopyName, Escaped(fields.copyList)) +
        Attribute(kSubjectName, Escaped(fields.subject)) + Attribute(kTimeName, TimeText(now)) + Attribute(kContentName, Escaped(fields.body));
    return WriteArchiveFile("send", fields.receiver, DateText(now), 2, MailFile(attributes), saved);
}

size_t LoadSentMails(std::vector<MailRecord>& sentBox) {
    sentBox.clear();
    std::vector<std::string> names;
    char name[kMaxPath];
    if (FileSearch* s = FileFindFirst("Mail\\send\\*", 0x80000000u, name)) {
        do {
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
        } while (FileFindNext(s, name));
        FileFindClose(s);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        if (XmlOpen(("Mail\\send\\" + file).c_str()) != 0) continue;
        XmlNode* node = XmlFindNode("mail");
        char receiver[65], subject[97], time[64];
        std::string content;
        const bool complete = XmlIsNode(node) && XmlGetAttrString(node, "receiver", 1, receiver, sizeof receiver) == 0 &&
                              XmlGetAttrString(node, "subject", 1, subject, sizeof subject) == 0 &&
                              XmlGetAttrString(node, "time", 1, time, sizeof time) == 0 &&
                              XmlGetParser()->GetAttrValue(node, "content", 1, content, false);
        XmlClose();
        if (!complete) continue;
        MailRecord& r = sentBox.emplace_back();
        r.MailId = static_cast<uint32_t>(sentBox.size());
        StrCopyN(r.Sender, receiver, 32);
        StrCopyN(r.Subject, subject, 64);
        r.SendTime = ParseMailTime(time);
        // The body whole, converted here: the reader's own conversion stops at 4,096 characters.
        std::string body;
        r.Body = Utf8ToAnsiString(body, content.c_str()) ? body : std::string();
        r.archiveFile = file;
    }
    return sentBox.size();
}

bool DeleteArchivedMail(CMailStore& store, uint32_t id) {
    MailRecord* r = store.FindMail({id, 0}, kMailPageSentBox);
    if (!r) return false;
    const std::string file = r->archiveFile;
    store.DeleteMail({id, 0}, kMailPageSentBox);
    if (!file.empty() && IsSafePathName(file, PathNameKind::SingleComponent)) FileDelete(("Mail\\send\\" + file).c_str());
    return true;
}

std::string MailSavedLine(const MailArchiveSave& saved) { return std::string(GetMsgString(kSavedText)) + " " + saved.shownName; }
