// Reading a generated table of 90,000 records with 80 number fields each through the generic
// record reader, beside pugixml's own parse of the same bytes (the reference). The paired case
// times both in turn within each iteration and reports read / parse.
// The whole load of a full-size data set (UTF-8 files with Chinese texts, Big5 target): a bare
// iconv pass over all its bytes and pugixml's parse of the converted bytes are the references
// for the code-page conversion and the record reading; the heap kept after the load is reported
// per record and as a share of the XML bytes.
// The demo game folder's whole data load through its archives (strings, every table, the object
// footprints: part of the start-up time players feel) beside reading the same archive entries
// with the pak layer alone (PakOpen, PakRead, PakClose) and beside pugixml parsing every XML
// document among those entries from memory; run from the build tree, or name the folder in
// VEYRUN_DEMO_DIR. The summary gives the load over the parse with its goal (<= 1.5).
// bench-link: client_data
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_thread_clock.h"
#include "bench/gfx_blit_summary.h"
#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/table_file.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/shop_tables.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "tests/support/data_loaders.h"

namespace {

// One row is expanded twice: VR_FIELD_MEMBER turns it into the struct's member and VR_FIELD_DESC
// into its entry in kBenchFields, so the record's layout and its description cannot drift apart.
// The name pattern "f%d", the count 80 and the first number 1 have to agree with the attributes f1
// to f80 that TableBytes writes.
#define VR_BENCH_FIELDS(X, R) X(R, Int, f, "f%d", 80, 1, 0, 0)
struct BenchRecord {
    VR_BENCH_FIELDS(VR_FIELD_MEMBER, BenchRecord)
};
constexpr FieldDesc kBenchFields[] = {VR_BENCH_FIELDS(VR_FIELD_DESC, BenchRecord)};
RecordStore<BenchRecord> g_store;
// The generated ids run from 1 to 90000 and max is one above the highest. ReadAll hands max to
// Allocate, so raising the record count in TableBytes means raising it here too.
const TableSpec kBenchTable{.name = "Bench", .tag = "rec", .max = 90001, .lowest = 1, .sheetBase = 0,
                            .fields = kBenchFields, .store = &g_store};

// The text is built on the first call and kept in a static, so the benchmarks that call this work
// on the same bytes and later calls cost nothing. The first call has to come before a timed loop,
// or the building would be measured.
const std::string& TableBytes() {
    static const std::string bytes = [] {
        std::string s = "<root>\n";
        // This is a starting size of 72,000,000 bytes at 800 a record; the string still grows if
        // the records turn out longer.
        s.reserve(90000u * 800u);
        for (int id = 1; id <= 90000; ++id) {
            s += "<rec id=\"" + std::to_string(id) + "\"";
            // The remainder keeps values at five digits or fewer: id 1 with f 1 gives 31 + 7 = 38,
            // and id 90000 with f 80 gives 2790560 % 100000 = 90560.
            for (int f = 1; f <= 80; ++f) s += " f" + std::to_string(f) + "=\"" + std::to_string((id * 31 + f * 7) % 100000) + "\"";
            s += "/>\n";
        }
        return s + "</root>\n";
    }();
    return bytes;
}

// Allocates the store for the whole table, then hands each rec element under the root to the
// generic reader. The allocation is part of what the callers time, and they call this repeatedly,
// with a Release only after their loops.
void ReadAll(CTableFile& file) {
    g_store.Allocate(static_cast<size_t>(kBenchTable.max));
    for (pugi::xml_node node : file.Root().children("rec")) ReadTableRecord(kBenchTable, node, file);
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& bytes = TableBytes();  // made before the timed loop
    for (auto _ : state) {
        // The document is created and destroyed inside the loop, so freeing the node tree counts
        // as part of the parse. load_buffer works on a copy of its own, which leaves the shared
        // text intact for the next iteration.
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_GenericRecordRead(benchmark::State& state) {
    const std::string& bytes = TableBytes();
    CTableFile file;
    // The buffer is opened once before the loop, so the loop measures record reading alone, on an
    // already parsed tree.
    file.OpenBuffer(bytes.data(), bytes.size(), 0, 0);
    for (auto _ : state) ReadAll(file);
    state.SetItemsProcessed(state.iterations() * 90000);
    // g_store is a global and would otherwise hold the last iteration's records while later
    // benchmarks run.
    g_store.Release();
}
BENCHMARK(BM_GenericRecordRead)->Unit(benchmark::kMillisecond);

void BM_ReadBesideParsePaired(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& bytes = TableBytes();
    double parse = 0, read = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Opening happens between t0 and t1 and counts as the parse side. The file object is
        // destroyed only at the end of the iteration, after t2, so tearing the tree down falls
        // into neither sum.
        CTableFile file;
        file.OpenBuffer(bytes.data(), bytes.size(), 0, 0);
        auto t1 = Clock::now();
        ReadAll(file);
        auto t2 = Clock::now();
        parse += std::chrono::duration<double>(t1 - t0).count();
        read += std::chrono::duration<double>(t2 - t1).count();
    }
    // This divides the summed times, so the iteration count cancels out: 400 ms of reading over
    // 200 ms of parsing gives 2.0 however many iterations ran.
    state.counters["read_per_parse"] = read / parse;
    state.counters["parse_ms"] = parse * 1000.0 / static_cast<double>(state.iterations());
    state.counters["read_ms"] = read * 1000.0 / static_cast<double>(state.iterations());
    g_store.Release();
}
BENCHMARK(BM_ReadBesideParsePaired)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- The whole load of a full-size data set ----

// Tables at full size, the others with a few records.
struct FullTable {
    const char* name;
    int records;
};
// The names are compared exactly with TableSpec::name in FullDataSet. A table whose name is not
// listed here gets kSmallRecords records.
constexpr FullTable kFullTables[] = {{"Item", 90000}, {"Npc", 35000}, {"Magic", 25000}, {"Drop", 40000}, {"Exchange", 49999}};
constexpr int kSmallRecords = 5;
const char* const kChinese[] = {"\xE9\xBB\x83\xE9\x87\x91", "\xE6\xB5\xB7\xE5\xB2\xB8", "\xE9\xBE\x8D\xE7\x8E\x8B",
                                "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE5\xB1\xB1\xE6\x9E\x97"};

// The same texts are held twice, on disk under folder for the client's load and in files for the
// in-memory references. records counts the table elements only, not the message strings or sheet
// strings, and the per-record heap figure divides by it.
struct FullSet {
    std::string folder;
    std::vector<std::string> files;  // every XML file's bytes
    size_t xmlBytes = 0;
    size_t records = 0;
};

void WriteText(const std::string& path, const std::string& text, FullSet& set) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything loads it. Binary mode keeps the bytes on disk equal to those counted in
    // xmlBytes.
    std::ofstream(path, std::ios::binary) << text;
    set.files.push_back(text);
    set.xmlBytes += text.size();
}

// One record element with every described field: numbers, Chinese texts (sheet texts go to the
// sheet file instead).
void AppendRecord(std::string& out, const TableSpec& spec, int id, std::string& sheet) {
    out += "<" + std::string(spec.tag) + " id=\"" + std::to_string(id) + "\"";
    int sheetColumns = 0;
    for (const FieldDesc& f : spec.fields) {
        if (f.kind == FieldKind::Sheet) {
            // p1 is a column index counted from 0, so the widest sheet field sets the number of
            // columns: a highest p1 of 2 gives 3 columns, written below as text1 to text3.
            if (f.p1 + 1 > sheetColumns) sheetColumns = f.p1 + 1;
            continue;
        }
        if (f.kind == FieldKind::Flags) continue;
        for (int i = 0; i < f.count; ++i) {
            char name[64];
            // A single field's name is copied as plain text. A repeated field's name is itself a
            // printf pattern filled with the running number: "f%d" with first 1 gives f1 for i = 0
            // and f2 for i = 1.
            if (f.count == 1) {
                std::snprintf(name, sizeof name, "%s", f.name);
            } else {
                std::snprintf(name, sizeof name, f.name, f.first + i);
            }
            // Types stay 0: the load's checks hold item types to flag rules.
            std::string value = f.kind == FieldKind::Text      ? std::string(kChinese[(id + i) % 5]) + kChinese[(id + 1) % 5]
                                : std::string(name) == "type" ? "0"
                                                               : std::to_string((id * 7 + i * 13) % 1000);
            // Number values depend on both id and position: id 3 at i = 2 gives (21 + 26) % 1000 =
            // 47. A text joins two entries of kChinese, so id 3 at i = 0 takes entries 3 and 4.
            out += " " + std::string(name) + "=\"" + value + "\"";
        }
    }
    out += "/>\n";
    // Sheet texts are written only for tables that have a sheet base and at least one sheet field.
    // The base shifts the record id into the shared sheet file: a base of 1000 and id 3 give sheet
    // string 1003.
    if (spec.sheetBase && sheetColumns) {
        sheet += "<sheetstring id=\"" + std::to_string(spec.sheetBase + id) + "\"";
        for (int c = 0; c < sheetColumns; ++c)
            sheet += " text" + std::to_string(c + 1) + "=\"" + kChinese[(id + c) % 5] + kChinese[c % 5] + "\"";
        sheet += "/>\n";
    }
}

// The generated folder goes away when the benchmark ends.
struct FolderGuard {
    std::string folder;
    ~FolderGuard() {
        std::error_code ec;
        // The folder name stays empty until the directory has been made, so nothing is removed
        // before that. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// Builds the folder on the first call and returns the same set afterwards. The guard is declared
// before the set because statics are destroyed in reverse order, and the builder stores the folder
// name in it.
const FullSet& FullDataSet() {
    static FolderGuard guard;
    static const FullSet set = [] {
        FullSet s;
        std::string pattern = (std::filesystem::temp_directory_path() / "veyrun-bench-data-XXXXXX").string();
        // mkdtemp replaces the trailing six X characters in place, so from here on pattern holds
        // the name of the real directory.
        if (!mkdtemp(pattern.data())) std::abort();
        s.folder = pattern;
        guard.folder = pattern;
        std::string system = "<root><string><load>setting\\big5\\msg.xml</load><sheet>setting\\big5\\sheet.xml</sheet></string>";
        // Both texts outlive the table loop: sheet gathers rows from every generated table, so its
        // file can be written only after the loop, as can the system file that gains a line per
        // table.
        std::string sheet = "<root>\n", msg = "<root>\n";
        for (int id = 1; id <= 20000; ++id)
            msg += "<string id=\"" + std::to_string(id) + "\" text=\"" + kChinese[id % 5] + kChinese[(id + 2) % 5] + "\"/>\n";
        for (const TableSpec* spec : AllTableSpecs()) {
            // Mall: no load step reads it.
            if (spec->storeOnly || spec->placement || spec->lookupPair || spec == &kMallTable) continue;
            int records = kSmallRecords;
            for (const FullTable& t : kFullTables)
                if (std::string(t.name) == spec->name) records = t.records;
            std::string path = std::string("setting/tables/") + spec->tag + ".xml";
            system += "<" + std::string(spec->tag) + " load=\"setting\\tables\\" + spec->tag + ".xml\"/>";
            std::string table = "<root>\n";
            table.reserve(static_cast<size_t>(records) * 1024);
            for (int id = 1; id <= records; ++id) AppendRecord(table, *spec, id, sheet);
            WriteText(s.folder + "/" + path, table + "</root>\n", s);
            s.records += static_cast<size_t>(records);
        }
        WriteText(s.folder + "/setting/system_global.xml", system + "</root>", s);
        WriteText(s.folder + "/setting/big5/msg.xml", msg + "</root>\n", s);
        WriteText(s.folder + "/setting/big5/sheet.xml", sheet + "</root>\n", s);
        // These files get an empty root, which adds 7 bytes each to xmlBytes and no records.
        for (const char* fixed : {"fuse.xml", "shop.xml", "worldboss.xml", "rewardcondition.xml"})
            WriteText(s.folder + "/setting/" + fixed, "<root/>", s);
        return s;
    }();
    return set;
}

// The descriptor is opened once and reused for each file, so its opening and closing stay outside
// the timed pass.
struct IconvPass {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    ~IconvPass() { iconv_close(cd); }
    size_t Run(const std::string& in, std::string& out) {
        // CP950 uses at most two bytes for a character that takes two or more in UTF-8, and one
        // for ASCII, so twice the input plus 16 is more than enough room.
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char* dst = out.data();
        size_t room = out.size();
        // The call with null buffers puts the descriptor back into its initial state, so one
        // file's conversion cannot carry over into the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &src, &left, &dst, &room);
        // After the call room holds the unused bytes: an input of 100 gives a buffer of 216, and
        // with 140 left over the result is cut to 76.
        out.resize(out.size() - room);
        return out.size();
    }
};

// The client's load of the set (strings and every table), then the release.
struct LoadedSet {
    // Moves into the generated folder because Load names its files by relative paths, replaces the
    // battle pass loader with a stub that reports success, and creates the arena that the first
    // Load needs in place.
    explicit LoadedSet(const FullSet& set) {
        char cwd[4096];
        old = getcwd(cwd, sizeof cwd) ? cwd : ".";
        if (chdir(set.folder.c_str()) != 0) std::abort();
        test_loaders::SetBattlePassLoader([] { return true; });
        CreateStringArena();
    }
    ~LoadedSet() {
        FreeXmlDefine();
        FreeStringTables();
        // Later benchmarks depend on this return: the demo folder's default path is relative to
        // the starting directory.
        if (chdir(old.c_str()) != 0) std::abort();
    }
    // Strings load first, and a failure there skips the tables. The 2 is the same code page kind
    // that the conversion reference passes to ConvertTableText, so the times can be subtracted
    // from each other.
    bool Load() { return LoadStringTables("setting\\system_global.xml", 2) && LoadXmlDefine("setting\\system_global.xml"); }
    // Drops the loaded data and leaves a new arena, so that the next iteration's Load starts from
    // the same state as the first.
    void Free() {
        FreeXmlDefine();
        FreeStringTables();
        CreateStringArena();
    }
    std::string old;
};


// Each iteration times four spans over the same texts: bare iconv, the client's conversion,
// pugixml's parse of the converted texts, and the complete load. The load contains conversion and
// parse as well, which is why the record reading is derived by subtraction instead of being timed
// directly.
void BM_FullLoadBesideIconvAndParse(benchmark::State& state) {
    using Clock = ThreadCpuClock;
    const FullSet& set = FullDataSet();
    IconvPass iconvPass;
    LoadedSet loaded(set);
    double iconvTime = 0, convertTime = 0, parseTime = 0, loadTime = 0;
    size_t held = 0;
    for (auto _ : state) {
        std::string out;
        auto t0 = Clock::now();
        for (const std::string& f : set.files) benchmark::DoNotOptimize(iconvPass.Run(f, out));
        auto t1 = Clock::now();
        std::vector<std::string> converted;
        converted.reserve(set.files.size());
        // The results are kept because the parse reference must work on converted text, just as
        // the load does.
        for (const std::string& f : set.files) converted.push_back(ConvertTableText(f.data(), f.size(), 0, 2));
        auto t2 = Clock::now();
        for (const std::string& c : converted) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(c.data(), c.size()));
        }
        auto t3 = Clock::now();
        // clear destroys the texts but keeps the vector's storage, which shrink_to_fit then asks
        // to give back. This comes before the heap reading and outside the timed spans, so the
        // load does not run with a second copy of the data set in memory.
        converted.clear();
        converted.shrink_to_fit();
        size_t before = mallinfo2().uordblks;
        auto t4 = Clock::now();
        // The rest of the iteration still runs after an error is reported, so Free is reached in
        // that case too.
        if (!loaded.Load()) state.SkipWithError("the data set did not load");
        auto t5 = Clock::now();
        // Has to be read before Free, while strings and tables are still held. It is overwritten
        // each time, so the report shows the last iteration's growth and not a sum.
        held = mallinfo2().uordblks - before;
        loaded.Free();
        iconvTime += std::chrono::duration<double>(t1 - t0).count();
        convertTime += std::chrono::duration<double>(t2 - t1).count();
        parseTime += std::chrono::duration<double>(t3 - t2).count();
        loadTime += std::chrono::duration<double>(t5 - t4).count();
    }
    double n = static_cast<double>(state.iterations());
    // With 900 ms of load, 200 ms of conversion and 300 ms of parsing, 400 ms are left for reading
    // and read_per_parse is 1.33. Whatever else the load does, such as opening files, stays in
    // this remainder.
    double readTime = loadTime - convertTime - parseTime;
    state.counters["iconv_ms"] = iconvTime * 1000.0 / n;
    state.counters["convert_ms"] = convertTime * 1000.0 / n;
    state.counters["parse_ms"] = parseTime * 1000.0 / n;
    state.counters["load_ms"] = loadTime * 1000.0 / n;
    state.counters["read_ms"] = readTime * 1000.0 / n;
    state.counters["convert_per_iconv"] = convertTime / iconvTime;
    state.counters["read_per_parse"] = readTime / parseTime;
    state.counters["records"] = static_cast<double>(set.records);
    state.counters["xml_mb"] = static_cast<double>(set.xmlBytes) / 1e6;
    state.counters["heap_per_record"] = static_cast<double>(held) / static_cast<double>(set.records);
    state.counters["heap_share_of_xml"] = static_cast<double>(held) / static_cast<double>(set.xmlBytes);
}
BENCHMARK(BM_FullLoadBesideIconvAndParse)->Unit(benchmark::kMillisecond)->Iterations(2);

// The demo's archives mounted as the client mounts them, under Big5 (language 1).
struct MountedDemo {
    MountedDemo() {
        // The environment variable wins; the fallback is relative to the working directory, which
        // is why it fits a run from the build tree.
        const char* dir = std::getenv("VEYRUN_DEMO_DIR");
        folder = dir ? dir : "demo/game";
        char cwd[4096];
        old = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ok = chdir(folder.c_str()) == 0;
        if (!ok) return;
        // The engine and the pak layer start before the archives are mounted, and the destructor
        // takes them down in the opposite order.
        EngineInit();
        PakInit();
        ok = MountGameArchives() == 3;  // data1.pak, data2.pak, music.pak
        CreateStringArena();
        SetLanguage(1);
        ApplySystemCharset("setting\\system_global.xml");
        test_loaders::SetBattlePassLoader([] { return true; });
        // The entries the load reads: the settings, strings and footprints of data1.pak (Big5
        // folders), not the window files, the colour table or server.xml.
        char name[kMaxPath];
        // The search goes on while the calls return 1, each time with the next entry's name in the
        // buffer.
        for (int more = PakFindFirst("setting\\*", 0, name); more == 1; more = PakFindNext(name)) {
            std::string n = name;
            // Only the copy used for the comparisons is lowered; the list keeps the name as the
            // archive spells it. The cast to unsigned char is needed because tolower is undefined
            // for negative values.
            for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (n.find("window_") != std::string::npos || n.find("\\eng\\") != std::string::npos ||
                n.find("stables") != std::string::npos || n.find("objects.def") != std::string::npos)
                continue;
            entries.push_back(name);
        }
    }
    ~MountedDemo() {
        if (!ok) {
            if (chdir(old.c_str()) != 0) std::abort();
            return;
        }
        // Loaded data goes first, then the mounts, the pak layer and the engine, so nothing is
        // shut down while something built on it is still there.
        CObjectEnvData::Instance().Clear();
        FreeXmlDefine();
        FreeStringTables();
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
        if (chdir(old.c_str()) != 0) std::abort();
    }
    // One complete cycle of strings, tables and footprints, followed by their release. Unlike
    // LoadedSet, the release is inside the call, so the demo's load time includes it.
    bool Load() {
        bool loaded = LoadStringTables("setting\\system_global.xml", GetTextCodePageKind()) &&
                      LoadXmlDefine("setting\\system_global.xml") && CObjectEnvData::Load();
        // The release runs whether or not the load succeeded, so each turn starts empty with a new
        // arena.
        CObjectEnvData::Instance().Clear();
        FreeXmlDefine();
        FreeStringTables();
        CreateStringArena();
        return loaded;
    }
    size_t ReadEntries() {
        size_t bytes = 0;
        std::string data;
        for (const std::string& e : entries) {
            int h = PakOpen(e.c_str(), 0);
            // An entry that cannot be opened is left out of the byte total instead of ending the
            // pass.
            if (h == -1) continue;
            if (PakReadWhole(h, data)) bytes += data.size();
            PakClose(h);
        }
        return bytes;
    }
    // The XML documents among the entries, read once into memory.
    void ReadDocuments() {
        std::string data;
        for (const std::string& e : entries) {
            // The length check comes first because the comparison starts four characters before
            // the end, which would lie before the start of a shorter name. The extension matches
            // in either case.
            if (e.size() < 4 || strcasecmp(e.c_str() + e.size() - 4, ".xml") != 0) continue;
            int h = PakOpen(e.c_str(), 0);
            if (h == -1) continue;
            if (PakReadWhole(h, data)) documents.push_back(data);
            PakClose(h);
        }
    }
    size_t ParseDocuments() const {
        size_t nodes = 0;
        for (const std::string& d : documents) {
            pugi::xml_document doc;
            // Adds one for each document that parses and has a first child, so the result is a
            // count of documents; it gives the caller a value that depends on the parsing.
            if (doc.load_buffer(d.data(), d.size())) nodes += doc.first_child() ? 1 : 0;
        }
        return nodes;
    }
    std::string folder, old;
    std::vector<std::string> entries, documents;
    bool ok = false;
};

void BM_DemoLoadBesidePakRead(benchmark::State& state) {
    MountedDemo demo;
    if (!demo.ok || demo.entries.empty()) {
        state.SkipWithError("no demo game folder (build the demo target; run from the build tree or set VEYRUN_DEMO_DIR)");
        return;
    }
    // Done before the timed loop, so the parse side works from memory and contains no archive
    // reading.
    demo.ReadDocuments();
    double loadTime = 0, readTime = 0, parseTime = 0;
    size_t bytes = 0;
    int turn = 0;
    for (auto _ : state) {
        // The three sides in a rotating order.
        for (int k = 0; k < 3; ++k) {
            // turn shifts the starting side: turn 0 runs 0, 1, 2, turn 1 runs 1, 2, 0 and turn 2
            // runs 2, 0, 1. Each side therefore takes each position, which spreads the effect of
            // caches warmed by the side before it.
            const int side = (k + turn) % 3;
            auto t0 = std::chrono::steady_clock::now();
            if (side == 0) {
                if (!demo.Load()) state.SkipWithError("the demo did not load");
            } else if (side == 1) {
                // Assigned and not added up, so the kb counter shows the size of one pass.
                bytes = demo.ReadEntries();
            } else {
                benchmark::DoNotOptimize(demo.ParseDocuments());
            }
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            (side == 0 ? loadTime : side == 1 ? readTime : parseTime) += t;
        }
        turn = (turn + 1) % 3;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadTime * 1000.0 / n;
    state.counters["pakread_ms"] = readTime * 1000.0 / n;
    state.counters["pugixml_ms"] = parseTime * 1000.0 / n;
    state.counters["ratio"] = readTime > 0 ? loadTime / readTime : 0.0;
    // A load of 30 ms over a parse of 20 ms gives 1.5, which still meets the goal. A zero parse
    // time gives 0, and PrintSummary then prints no goal line.
    state.counters["load_over_parse"] = parseTime > 0 ? loadTime / parseTime : 0.0;
    state.counters["documents"] = static_cast<double>(demo.documents.size());
    state.counters["entries"] = static_cast<double>(demo.entries.size());
    state.counters["kb"] = static_cast<double>(bytes) / 1024.0;
}
// The iteration count becomes part of the reported case name, so PrintSummary's lookup string
// "iterations:20" has to change together with it.
BENCHMARK(BM_DemoLoadBesidePakRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintSummary(const summary::Results& r, FILE* out) {
    const double v = summary::Counter(r, "BM_DemoLoadBesidePakRead/iterations:20", "load_over_parse");
    std::fprintf(out, "\nGoals\n");
    if (v > 0)
        std::fprintf(out, "  %-48s %6.2f  (goal <= 1.5: %s)\n", "demo load / pugixml parse of its XML documents", v,
                     v <= 1.5 ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv) { return summary::Main(argc, argv, PrintSummary); }
