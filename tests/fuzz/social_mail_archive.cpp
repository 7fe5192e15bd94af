// Fuzz target: random files in "Mail/send" read back as the sent box. The input is up to three
// files separated by "\n--\n", written into a working folder of the target's own; every record
// read must hold texts that end inside their fields, and deleting each one removes its file.
// The target works in a folder of its own: give libFuzzer its corpus folders as absolute paths
// (tools/fuzz.sh does).
// fuzz-link: client_social
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/social/mail/mail_archive.h"
#include "engine/charset/charset.h"

namespace {

std::string WorkFolder() {
    char dir[] = "/tmp/veyrunfuzzmailXXXXXX";
    if (!mkdtemp(dir)) std::abort();
    if (chdir(dir) != 0) std::abort();
    std::atexit([] {
        char here[4096];
        if (getcwd(here, sizeof here)) std::filesystem::remove_all(here);
    });
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = WorkFolder();
    if (size > 64 * 1024) return 0;
    CharSetSelect(kCharSetBig5);
    std::filesystem::remove_all("Mail");
    std::filesystem::create_directories("Mail/send");
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int i = 0; i < 3 && start <= all.size(); ++i) {
        const size_t cut = all.find("\n--\n", start);
        std::ofstream(std::string("Mail/send/m") + char('a' + i) + ".xml", std::ios::binary)
            << all.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (cut == std::string::npos) break;
        start = cut + 4;
    }
    CMailStore store;
    LoadSentMails(store.sentBox());
    for (const MailRecord& r : store.sentBox())
        if (std::memchr(r.Sender, 0, sizeof r.Sender) == nullptr || std::memchr(r.Subject, 0, sizeof r.Subject) == nullptr)
            std::abort();
    while (!store.sentBox().empty()) {
        const std::string file = "Mail/send/" + store.sentBox().back().archiveFile;
        if (!DeleteArchivedMail(store, store.sentBox().back().MailId) || std::filesystem::exists(file)) std::abort();
    }
    return 0;
}
