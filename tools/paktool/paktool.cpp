// paktool: create, list, extract, add to, delete from and rebuild game archives, in the
// zip-derived format (plain zip or the own variant) and in the "PAKS" format.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: paktool <command> [options] <archive> [arguments]\n"
    "  create  [--own|--paks] [--store] [--best] [--root DIR] <archive> <file|folder>...\n"
    "  add     [--store] [--best] [--root DIR] <archive> <file|folder>...\n"
    "  list    <archive>\n"
    "  extract <archive> <folder> [pattern...]\n"
    "  delete  <archive> <name>...\n"
    "  rebuild <archive>\n"
    "Names inside archives use '\\' or '/' and any letter case. --root makes names relative to DIR\n"
    "(default: as given). --own writes the own variant, --paks the \"PAKS\" format (stored only).\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "paktool: %s\n", message.c_str());
    return 1;
}

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

struct Options {
    bool own = false, paks = false, store = false, best = false;
    std::string root;
    std::vector<std::string> args;
};

bool ParseOptions(int argc, char** argv, int from, Options& o, std::string& error) {
    for (int i = from; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--own") o.own = true;
        else if (a == "--paks") o.paks = true;
        else if (a == "--store") o.store = true;
        else if (a == "--best") o.best = true;
        else if (a == "--root") {
            if (++i >= argc) {
                error = "--root needs a folder";
                return false;
            }
            o.root = argv[i];
        } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else {
            o.args.push_back(a);
        }
    }
    return true;
}

// Files to add, each with its name inside the archive (backslash separators).
struct Input {
    std::string path, name;
};

bool CollectInputs(const Options& o, size_t first, std::vector<Input>& inputs, std::string& error) {
    for (size_t i = first; i < o.args.size(); ++i) {
        fs::path p(o.args[i]);
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(p, ec)) {
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            error = "no such file: " + o.args[i];
            return false;
        }
        for (auto& f : files) {
            std::string name = o.root.empty() ? f.lexically_normal().string()
                                              : f.lexically_normal().lexically_relative(fs::path(o.root)).string();
            std::replace(name.begin(), name.end(), '/', '\\');
            if (!IsSafePathName(name, PathNameKind::RelativePath) || name.size() > 259) {
                error = "cannot store " + f.string() + " as \"" + name + "\" (use --root)";
                return false;
            }
            inputs.push_back({f.string(), name});
        }
    }
    return true;
}

// ---- "PAKS" files, read and written whole ----

// Names compare without letter case and with either separator.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '/' ? '\\' : a[i], y = b[i] == '/' ? '\\' : b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

struct PaksEntry {
    std::string name, data;
};

bool IsPaks(const std::string& path) {
    std::string head;
    std::ifstream in(path, std::ios::binary);
    char tag[4] = {};
    in.read(tag, 4);
    return in.gcount() == 4 && std::memcmp(tag, "PAKS", 4) == 0;
}

bool ReadPaks(const std::string& path, std::vector<PaksEntry>& entries, std::string& error) {
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    ByteReader r(bytes.data(), bytes.size());
    uint32_t count = r.u32(4), dir = r.u32(8);
    if (!r.ok() || !r.hasRecords(dir, count, 64)) {
        error = path + ": broken \"PAKS\" header";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = dir + static_cast<size_t>(i) * 64;
        uint32_t size = r.u32(at), offset = r.u32(at + 4);
        std::string_view name = r.fixedText(at + 24, 40);
        auto data = r.bytes(offset, size);
        if (!r.ok()) {
            error = path + ": entry " + std::to_string(i) + " lies outside the file";
            return false;
        }
        entries.push_back({std::string(name), std::string(data.begin(), data.end())});
    }
    return true;
}

bool WritePaks(const std::string& path, const std::vector<PaksEntry>& entries, std::string& error) {
    std::string data;
    for (auto& e : entries)
        if (e.name.size() > 39) {
            error = "name longer than 39 characters for \"PAKS\": " + e.name;
            return false;
        }
    size_t total = 24;
    for (auto& e : entries) total += e.data.size();
    std::string out(total + 64 * entries.size(), '\0');
    ByteWriter w(out.data(), out.size());
    w.putBytes(0, "PAKS", 4);
    w.put32(4, static_cast<uint32_t>(entries.size()));
    w.put32(8, static_cast<uint32_t>(total));
    size_t at = 24;
    for (size_t i = 0; i < entries.size(); ++i) {
        w.putBytes(at, entries[i].data.data(), entries[i].data.size());
        size_t d = total + i * 64;
        w.put32(d, static_cast<uint32_t>(entries[i].data.size()));
        w.put32(d + 4, static_cast<uint32_t>(at));
        w.putFixedText(d + 24, entries[i].name, 40);
        at += entries[i].data.size();
    }
    if (!WriteWhole(path, out)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// ---- zip-format archives through the pak layer ----

struct ZipItem {
    std::string name;
    uint32_t size, packed, crc;
    uint16_t method;
};

std::vector<ZipItem> ListZip(int archive) {
    std::vector<ZipItem> items;
    char name[kMaxPath];
    if (PakFindFirstEntryIn(archive, "*.*", 0, name) == 1) {
        do items.push_back({name, PakFindEntrySize(), PakFindEntryPackedSize(), PakFindEntryCrc(), PakFindEntryMethod()});
        while (PakFindNextEntryIn(archive, name) == 1);
    }
    return items;
}

int AddFiles(int archive, const std::vector<Input>& inputs, const Options& o) {
    uint32_t flags = (o.store ? kPakCreateStored : 0) | (o.best ? kPakCreateBest : 0);
    for (auto& in : inputs) {
        std::string bytes;
        if (!ReadWhole(in.path, bytes)) return Fail("cannot read " + in.path);
        int h = PakCreateEntryIn(archive, in.name.c_str(), flags);
        if (h == -1) return Fail("cannot add " + in.name);
        bool ok = bytes.empty() || PakWriteEntry(h, bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
        if (PakCloseEntry(h) != 0 || !ok) return Fail("writing " + in.name + " failed");
    }
    return 0;
}

int MountWritable(const std::string& path, int& archive) {
    // Plain zip names use '/'. The mode is set before the writable mount, since the names already
    // in the archive take the mode in force when it is mounted.
    archive = PakArchiveMount(path.c_str(), 0);
    if (!archive) return Fail(path + " is not a readable and writable archive");
    bool own = PakArchiveIsOwnVariant(archive);
    PakArchiveUnmount(archive);
    PakSetSlashMode(!own);
    archive = PakArchiveMount(path.c_str(), 2);
    if (!archive) return Fail(path + " is not a readable and writable archive");
    return 0;
}

int Create(const Options& o) {
    if (o.args.size() < 1) return Fail("create needs an archive name");
    std::string error;
    std::vector<Input> inputs;
    if (!CollectInputs(o, 1, inputs, error)) return Fail(error);
    const std::string& path = o.args[0];
    if (o.paks) {
        std::vector<PaksEntry> entries;
        for (auto& in : inputs) {
            PaksEntry e{in.name, {}};
            if (!ReadWhole(in.path, e.data)) return Fail("cannot read " + in.path);
            entries.push_back(std::move(e));
        }
        return WritePaks(path, entries, error) ? 0 : Fail(error);
    }
    std::string temp = path + ".part";
    if (!PakArchiveCreate(temp.c_str(), o.own)) return Fail("cannot create " + path);
    int archive = 0;
    if (int r = MountWritable(temp, archive)) return r;
    int r = AddFiles(archive, inputs, o);
    if (!PakArchiveUnmount(archive) && r == 0) r = Fail("writing the directory failed");
    if (r != 0 || !FileMoveReplace(temp.c_str(), path.c_str())) {
        FileDelete(temp.c_str());
        return r ? r : Fail("cannot write " + path);
    }
    return 0;
}

int Add(const Options& o) {
    if (o.args.size() < 2) return Fail("add needs an archive and files");
    std::string error;
    std::vector<Input> inputs;
    if (!CollectInputs(o, 1, inputs, error)) return Fail(error);
    const std::string& path = o.args[0];
    if (IsPaks(path)) {
        std::vector<PaksEntry> entries;
        if (!ReadPaks(path, entries, error)) return Fail(error);
        for (auto& in : inputs) {
            PaksEntry e{in.name, {}};
            if (!ReadWhole(in.path, e.data)) return Fail("cannot read " + in.path);
            auto same = std::find_if(entries.begin(), entries.end(),
                                     [&](const PaksEntry& x) { return SameName(x.name, e.name); });
            if (same != entries.end()) *same = std::move(e);
            else entries.push_back(std::move(e));
        }
        return WritePaks(path, entries, error) ? 0 : Fail(error);
    }
    int archive = 0;
    if (int r = MountWritable(path, archive)) return r;
    int r = AddFiles(archive, inputs, o);
    if (r != 0) PakArchiveRevertAll();
    if (!PakArchiveUnmount(archive) && r == 0) r = Fail("writing the directory failed");
    return r;
}

int List(const Options& o) {
    if (o.args.size() != 1) return Fail("list needs one archive");
    const std::string& path = o.args[0];
    std::string error;
    if (IsPaks(path)) {
        std::vector<PaksEntry> entries;
        if (!ReadPaks(path, entries, error)) return Fail(error);
        std::printf("PAKS %zu entries\n", entries.size());
        for (auto& e : entries) std::printf("%10zu %10zu stored   -------- %s\n", e.data.size(), e.data.size(), e.name.c_str());
        return 0;
    }
    int archive = PakArchiveMount(path.c_str(), 0);
    if (!archive) return Fail(path + " is not an archive");
    auto items = ListZip(archive);
    std::printf("%s %zu entries\n", PakArchiveIsOwnVariant(archive) ? "own" : "zip", items.size());
    for (auto& it : items)
        std::printf("%10u %10u %-8s %08x %s\n", it.size, it.packed, it.method == 8 ? "deflated" : "stored", it.crc,
                    it.name.c_str());
    PakArchiveUnmount(archive);
    return 0;
}

int Extract(const Options& o) {
    if (o.args.size() < 2) return Fail("extract needs an archive and a folder");
    const std::string& path = o.args[0];
    fs::path folder(o.args[1]);
    std::vector<std::string> patterns(o.args.begin() + 2, o.args.end());
    auto wanted = [&](const std::string& name) {
        if (patterns.empty()) return true;
        for (auto& p : patterns) {
            std::string up = p;
            std::replace(up.begin(), up.end(), '/', '\\');
            if (WildcardMatch(up, name)) return true;
        }
        return false;
    };
    auto store = [&](const std::string& name, const std::string& bytes) -> bool {
        // Names come from the archive: only relative paths below the folder are written.
        if (!IsSafePathName(name, PathNameKind::RelativePath)) {
            std::fprintf(stderr, "paktool: skipping unsafe name \"%s\"\n", name.c_str());
            return false;
        }
        std::string rel = name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        fs::path target = folder / rel;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    int failures = 0;
    std::string error;
    if (IsPaks(path)) {
        std::vector<PaksEntry> entries;
        if (!ReadPaks(path, entries, error)) return Fail(error);
        for (auto& e : entries)
            if (wanted(e.name) && !store(e.name, e.data)) ++failures;
        return failures ? 1 : 0;
    }
    int archive = PakArchiveMount(path.c_str(), 0);
    if (!archive) return Fail(path + " is not an archive");
    for (auto& it : ListZip(archive)) {
        if (!wanted(it.name)) continue;
        int h = PakOpenEntryIn(archive, it.name.c_str(), 0);
        std::string bytes;
        bool ok = h != -1 && PakReadWhole(h, bytes);
        // The tool checks every CRC, though the layer leaves the check off by default.
        bool crcOk = ok && crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) == it.crc;
        PakCloseEntry(h);
        if (!ok || !crcOk) {
            std::fprintf(stderr, "paktool: cannot read %s%s\n", it.name.c_str(), ok ? " (CRC mismatch)" : "");
            ++failures;
        } else if (!store(it.name, bytes)) {
            ++failures;
        }
    }
    PakArchiveUnmount(archive);
    return failures ? 1 : 0;
}

int Delete(const Options& o) {
    if (o.args.size() < 2) return Fail("delete needs an archive and names");
    const std::string& path = o.args[0];
    std::string error;
    if (IsPaks(path)) {
        std::vector<PaksEntry> entries;
        if (!ReadPaks(path, entries, error)) return Fail(error);
        for (size_t i = 1; i < o.args.size(); ++i) {
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const PaksEntry& x) { return SameName(x.name, o.args[i]); });
            if (it == entries.end()) return Fail("no entry " + o.args[i]);
            entries.erase(it);
        }
        return WritePaks(path, entries, error) ? 0 : Fail(error);
    }
    int archive = 0;
    if (int r = MountWritable(path, archive)) return r;
    int r = 0;
    for (size_t i = 1; i < o.args.size() && r == 0; ++i)
        if (PakDeleteEntryIn(archive, o.args[i].c_str()) != 0) r = Fail("no entry " + o.args[i]);
    if (r != 0) PakArchiveRevertAll();
    if (!PakArchiveUnmount(archive) && r == 0) r = Fail("writing the directory failed");
    if (r == 0 && !PakArchiveRebuild(path.c_str())) r = Fail("rebuilding failed");
    return r;
}

int Rebuild(const Options& o) {
    if (o.args.size() != 1) return Fail("rebuild needs one archive");
    if (IsPaks(o.args[0])) {
        std::vector<PaksEntry> entries;
        std::string error;
        if (!ReadPaks(o.args[0], entries, error) || !WritePaks(o.args[0], entries, error)) return Fail(error);
        return 0;
    }
    return PakArchiveRebuild(o.args[0].c_str()) ? 0 : Fail("cannot rebuild " + o.args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string command = argv[1];
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, 2, o, error)) {
        std::fprintf(stderr, "paktool: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    EngineInit();
    int r;
    if (command == "create") r = Create(o);
    else if (command == "add") r = Add(o);
    else if (command == "list") r = List(o);
    else if (command == "extract") r = Extract(o);
    else if (command == "delete") r = Delete(o);
    else if (command == "rebuild") r = Rebuild(o);
    else {
        std::fprintf(stderr, "paktool: unknown command %s\n%s", command.c_str(), kUsage);
        r = 2;
    }
    PakShutdown();
    EngineShutdown();
    return r;
}
