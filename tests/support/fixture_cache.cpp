// The build tree's fixture cache: files named by the SHA-256 of what made them.
#include "tests/support/fixture_cache.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tests/support/test_support.h"

namespace testing_support {

namespace {

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    return Hex(std::string(reinterpret_cast<const char*>(digest), size));
}

// What identifies a program: its path, size and modification time (a rebuilt tool makes new
// keys). Programs found on PATH (python3) are named only.
std::string ProgramIdentity(const std::string& program) {
    struct stat st {};
    if (program.find('/') == std::string::npos || ::stat(program.c_str(), &st) != 0) return program;
    return program + '\x1f' + std::to_string(st.st_size) + '\x1f' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec);
}

std::string CacheFolder() { return std::string(VEYRUN_BINARY_DIR) + "/test-fixture-cache"; }

// Copies `from` over `to` through a unique temporary file in `to`'s folder and a rename, so a
// reader in another test process sees either no file or the whole file.
bool CopyWhole(const std::string& from, const std::string& to) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const std::string temp = to + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    if (!std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec)) return false;
    std::filesystem::rename(temp, to, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// The SHA-256 of a file's bytes, remembered for the process while its size and modification
// time stay (the cached tools' sources are hashed for every run).
std::string FileSha256Hex(const std::string& path) {
    struct Known {
        off_t size;
        struct timespec mtime;
        std::string sha;
    };
    static std::mutex mutex;
    static std::map<std::string, Known> known;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Sha256Hex(ReadFile(path));
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = known.find(path);
        if (it != known.end() && it->second.size == st.st_size && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
            it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return it->second.sha;
    }
    std::string sha = Sha256Hex(ReadFile(path));
    // Only a file left alone for a while is remembered: file times are taken from a coarse clock,
    // and a test may write a file twice within one of its steps with the same size.
    if (std::time(nullptr) - st.st_mtim.tv_sec < 3) return sha;
    std::lock_guard<std::mutex> lock(mutex);
    known[path] = Known{st.st_size, st.st_mtim, sha};
    return sha;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A run the cache does not hold: a Python script goes through the test program's one Python
// process, where the modules it imports stay loaded from one run to the next.
int RunUncached(const std::vector<std::string>& argv, std::string* out = nullptr) {
    const bool script = argv.size() >= 2 && (argv[0] == "python3" || EndsWith(argv[0], "/python3")) && EndsWith(argv[1], ".py");
    return script ? RunPythonScript(argv, out) : RunTool(argv, out);
}

// The cache key of a run: the program, the arguments (the output and the inputs by their place),
// the inputs' contents; "" when an input is missing (the tool reports it) or hashing failed.
std::string RunKey(const std::vector<std::string>& argv, const std::string& output,
                   const std::vector<std::string>& inputs) {
    std::string key = ProgramIdentity(argv[0]);
    for (size_t i = 1; i < argv.size(); ++i) {
        std::string part = argv[i] == output ? std::string("\x01output") : argv[i];
        for (size_t k = 0; k < inputs.size(); ++k)
            if (argv[i] == inputs[k]) part = "\x01input" + std::to_string(k);
        key += '\x1e' + part;
    }
    for (const std::string& in : inputs) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(in, ec)) return {};
        key += '\x1d' + FileSha256Hex(in);
    }
    return Sha256Hex(key);
}

}  // namespace

int RunToolCachedInto(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& files, const std::vector<std::string>& inputs,
                      std::string* printed) {
    if (argv.empty()) return -1;
    std::string key = RunKey(argv, folder, inputs);
    for (const std::string& f : files) key += '\x1c' + f;
    const std::string name = key.empty() ? key : Sha256Hex(key);
    if (name.empty()) return RunUncached(argv, printed);
    const std::string cached = CacheFolder() + "/" + name;
    std::error_code ec;
    // The printed text is stored last, so its presence says every file is there.
    if (std::filesystem::is_regular_file(cached + ".printed", ec)) {
        bool copied = true;
        for (size_t i = 0; i < files.size() && copied; ++i)
            copied = CopyWhole(cached + "." + std::to_string(i), folder + "/" + files[i]);
        if (copied) {
            if (printed) *printed = ReadFile(cached + ".printed");
            return 0;
        }
    }
    std::string out;
    const int status = RunUncached(argv, &out);
    if (printed) *printed = out;
    if (status != 0) return status;
    std::filesystem::create_directories(CacheFolder(), ec);
    for (size_t i = 0; i < files.size(); ++i)
        if (!CopyWhole(folder + "/" + files[i], cached + "." + std::to_string(i))) return status;
    const std::string temp = cached + ".printed.tmp" + std::to_string(::getpid());
    WriteFile(temp, out);
    std::filesystem::rename(temp, cached + ".printed", ec);
    if (ec) std::filesystem::remove(temp, ec);
    return status;
}

int RunToolCached(const std::vector<std::string>& argv, const std::string& output,
                  const std::vector<std::string>& inputs) {
    if (argv.empty()) return -1;
    const std::string name = RunKey(argv, output, inputs);
    if (name.empty()) return RunUncached(argv);
    const std::string cached = CacheFolder() + "/" + name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(cached, ec) && CopyWhole(cached, output)) return 0;
    const int status = RunUncached(argv);
    if (status == 0 && std::filesystem::is_regular_file(output, ec)) {
        std::filesystem::create_directories(CacheFolder(), ec);
        CopyWhole(output, cached);  // a failed store only costs the next test the run
    }
    return status;
}

namespace {
const char* kDrawBoxes = R"PY(
import sys
from PIL import Image
for spec in sys.argv[1:]:
    path, w, h, rgb = spec.split('|')
    rgb = int(rgb, 16)
    Image.new('RGBA', (int(w), int(h)), (rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 255)).save(path)
)PY";

std::string SlashPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}
}  // namespace

bool MakeBoxShapes(const std::vector<BoxShape>& shapes) {
    std::vector<std::string> args = {"python3", "-c", kDrawBoxes};
    for (const BoxShape& b : shapes) {
        const std::string path = SlashPath(b.path);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        char rgb[16];
        std::snprintf(rgb, sizeof rgb, "%06X", b.rgb & 0xFFFFFF);
        args.push_back(path + ".png|" + std::to_string(b.width) + "|" + std::to_string(b.height) + "|" + rgb);
    }
    if (RunTool(args) != 0) return false;
    const std::string tool = BuiltTool("shapetool");
    for (const BoxShape& b : shapes) {
        const std::string path = SlashPath(b.path);
        if (RunToolCached({tool, "encode", "--hotspot", std::to_string(b.hotX) + "," + std::to_string(b.hotY), path,
                           path + ".png"},
                          path, {path + ".png"}) != 0)
            return false;
    }
    return true;
}

}  // namespace testing_support
