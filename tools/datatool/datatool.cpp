// datatool: loads a game folder as the client does (archives in the client's order, the define
// file's character set, the string tables, every data table) and answers on stdout:
//   datatool <command> [--language N] [--system PATH] [--log] <game folder> [arguments]
//   check                    the load's counts, steps and tables, then "load ok" or "load failed"
//   show <table> <key...>    one record through its getter, "<field> = <value>" lines
//   show object <id>         one object footprint record
//   msg <id>                 a message text
//   msg <id> <id>...         one line per id: "<id>", a tab and its text, where a backslash is
//                            written "\\", a new line "\n" and a carriage return "\r" (the
//                            folder is loaded once for all of them)
//   sheet <id> <column> [limit]   a sheet text (limit 4096 by default)
//   pm <document file> [size]     a parameterised message's display text for a buffer of size
//                                 bytes (4096 by default); "null" on stderr and status 1 when
//                                 the document yields no message
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/pet_inlay.h"
#include "client/progression/battle_pass/battle_pass.h"
#include "client/social/mall/mall_layout.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"

namespace {

int Usage() {
    std::fputs(
        "usage: datatool <check|show|msg|sheet|pm> [--language N] [--system PATH] [--log] <game folder> [arguments]\n"
        "  show <table> <key...> | msg <id...> | sheet <id> <column> [limit] | pm <document file> [size]\n",
        stderr);
    return 2;
}

void LogToStderr(const char* text) { std::fputs(text, stderr); }

bool ParseNumber(const char* text, long long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end) return false;
    *out = v;
    return true;
}

void Write(const char* bytes) { std::fwrite(bytes, 1, std::strlen(bytes), stdout); }

struct Options {
    std::string command;
    int language = 1;
    std::string system = "setting\\system_global.xml";
    bool log = false;
    std::string folder;
    std::vector<std::string> arguments;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    int i = 2;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--language" && i + 1 < argc) {
            long long v;
            if (!ParseNumber(argv[++i], &v) || v < 1 || v > 4) return false;
            o.language = static_cast<int>(v);
        } else if (a == "--system" && i + 1 < argc) {
            o.system = argv[++i];
        } else if (a == "--log") {
            o.log = true;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            break;
        }
    }
    if (i >= argc) return false;
    o.folder = argv[i++];
    for (; i < argc; ++i) o.arguments.emplace_back(argv[i]);
    return true;
}

// The client's loads: strings first (a failure ends the load, as the start-up does), then the
// data tables.
struct LoadOutcome {
    bool strings = false;
    bool tables = false;
    bool objects = false;
};

LoadOutcome LoadAll(const Options& o) {
    LoadOutcome r;
    r.strings = LoadStringTables(o.system.c_str(), GetTextCodePageKind());
    if (r.strings) r.tables = LoadXmlDefine(o.system.c_str());
    // The object footprints follow the data tables, as at start-up.
    if (r.tables) {
        r.objects = CObjectEnvData::Load();
        if (!r.objects) std::fprintf(stderr, "cannot load %s\n", kObjectEnvFile);
    }
    return r;
}

int Check(const Options& o) {
    LoadOutcome r = LoadAll(o);
    if (!r.strings) {
        Write("strings failed\nload failed\n");
        return 1;
    }
    std::printf("strings %zu %zu\n", MessageTextCount(), SheetTextCount());
    for (const LoadTraceEntry& e : LastLoadTrace())
        std::printf("step %s %s %s\n", e.step.c_str(), e.work.c_str(), StepResultName(e.result));
    for (const TableSpec* spec : AllTableSpecs())
        if (!spec->storeOnly) std::printf("table %s %zu %d\n", spec->name, spec->store->Count(), spec->store->Highest());
    for (const StoreCount& store : AllStoreCounts()) std::printf("store %s %zu\n", store.name, store.count());
    for (int type = 0; type < kCollectionTypes; ++type)
        if (datas::GetCollectionTypeCount(type) > 0)
            std::printf("store collection.type%d %d\n", type, datas::GetCollectionTypeCount(type));
    // The pet equipment settings are read when their data handler is made, after the load.
    LoadPetInlaySettings();
    std::printf("store petinlay.steps %zu\nstore petinlay.effects %zu\n", PetEquipStepCount(), PetSlotEffectTable().size());
    ReleasePetInlaySettings();
    std::printf("store objects %zu\n", CObjectEnvData::Instance().Count());
    bool ok = r.tables && r.objects;
    Write(ok ? "load ok\n" : "load failed\n");
    return ok ? 0 : 1;
}

void AppendPoints(std::string& out, const char* field, const std::vector<int16_t>& xs, const std::vector<int16_t>& ys) {
    out += field;
    out += " =";
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) out += " " + std::to_string(xs[i]) + "," + std::to_string(ys[i]);
    out += "\n";
}

int ShowObject(const Options& o) {
    long long id;
    if (o.arguments.size() != 2 || !ParseNumber(o.arguments[1].c_str(), &id) || id < INT32_MIN || id > INT32_MAX)
        return Usage();
    LoadAll(o);
    const ObjectDefine* r = CObjectEnvData::Instance().Find(static_cast<int32_t>(id));
    if (!r) {
        std::fputs("no record\n", stderr);
        return 1;
    }
    std::string out = "name = ";
    out.append(r->name, strnlen(r->name, sizeof r->name));
    out += "\nkind = " + std::to_string(r->kind) + "\nanchor_x = " + std::to_string(r->anchor_x) +
           "\nanchor_y = " + std::to_string(r->anchor_y) + "\n";
    AppendPoints(out, "block", r->block_x, r->block_y);
    AppendPoints(out, "list2", r->list2_x, r->list2_y);
    AppendPoints(out, "list3", r->list3_x, r->list3_y);
    Write(out.c_str());
    return 0;
}

int Show(const Options& o) {
    if (o.arguments.size() < 2) return Usage();
    if (o.arguments[0] == "object") return ShowObject(o);
    std::vector<long long> keys;
    for (size_t i = 1; i < o.arguments.size(); ++i) {
        long long v;
        if (!ParseNumber(o.arguments[i].c_str(), &v)) return Usage();
        keys.push_back(v);
    }
    if (!IsDescribableTable(o.arguments[0].c_str())) {
        std::fprintf(stderr, "unknown table %s\n", o.arguments[0].c_str());
        return 2;
    }
    LoadAll(o);
    std::string out;
    if (!DescribeTableRecord(o.arguments[0].c_str(), keys, out)) {
        std::fputs("no record\n", stderr);
        return 1;
    }
    Write(out.c_str());
    return 0;
}

int Msg(const Options& o) {
    std::vector<long long> ids(o.arguments.size());
    if (ids.empty()) return Usage();
    for (size_t i = 0; i < ids.size(); ++i)
        if (!ParseNumber(o.arguments[i].c_str(), &ids[i])) return Usage();
    LoadAll(o);
    if (ids.size() == 1) {
        Write(GetMsgString(ids[0]));
        Write("\n");
        return 0;
    }
    for (long long id : ids) {
        std::string line = std::to_string(id) + "\t";
        for (const char* c = GetMsgString(id); *c; ++c) {
            if (*c == '\\') line += "\\\\";
            else if (*c == '\n') line += "\\n";
            else if (*c == '\r') line += "\\r";
            else line += *c;
        }
        line += "\n";
        Write(line.c_str());
    }
    return 0;
}

int Sheet(const Options& o) {
    long long id, column, limit = 4096;
    if (o.arguments.size() < 2 || o.arguments.size() > 3 || !ParseNumber(o.arguments[0].c_str(), &id) ||
        !ParseNumber(o.arguments[1].c_str(), &column) ||
        (o.arguments.size() == 3 && !ParseNumber(o.arguments[2].c_str(), &limit)))
        return Usage();
    if (column < INT32_MIN || column > INT32_MAX || limit < INT32_MIN || limit > INT32_MAX) return Usage();
    LoadAll(o);
    Write(GetSheetString(id, static_cast<int>(column), static_cast<int>(limit)));
    Write("\n");
    return 0;
}

int Pm(const Options& o) {
    long long size = 4096;
    if (o.arguments.empty() || o.arguments.size() > 2 ||
        (o.arguments.size() == 2 && (!ParseNumber(o.arguments[1].c_str(), &size) || size < 0 || size > (1 << 24))))
        return Usage();
    // The document path is the caller's own (relative to where datatool was started).
    FILE* f = std::fopen(o.arguments[0].c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", o.arguments[0].c_str());
        return 2;
    }
    std::string document;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) document.append(chunk, n);
    std::fclose(f);
    LoadAll(o);
    veyrun::message::CreateParamMessages();
    const veyrun::message::ParamMessage* message = veyrun::message::ParamMessage::Parse(document.c_str());
    int rc = 0;
    if (!message) {
        std::fputs("null\n", stderr);
        rc = 1;
    } else {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
        veyrun::message::ParamMessage::BuildText(message, buffer.data(), static_cast<size_t>(size));
        Write(buffer.data());
        Write("\n");
    }
    veyrun::message::FreeParamMessages();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    if (o.command != "check" && o.command != "show" && o.command != "msg" && o.command != "sheet" &&
        o.command != "pm")
        return Usage();
    // The document file is opened before entering the game folder, so a relative path is the
    // caller's.
    if (o.command == "pm" && !o.arguments.empty()) o.arguments[0] = std::filesystem::absolute(o.arguments[0]).string();
    if (!SetCurrentFolder(o.folder.c_str())) {
        std::fprintf(stderr, "cannot enter %s\n", o.folder.c_str());
        return 2;
    }
    if (o.log) SetDataLogSink(LogToStderr);
    if (o.command != "check") SetDataStdoutToStderr(true);
    RegisterBattlePassLoader();
    RegisterMallLayoutLoader();
    EngineInit();
    PakInit();
    MountGameArchives();
    CreateStringArena();
    SetLanguage(o.language);
    ApplySystemCharset(o.system.c_str());
    int rc = o.command == "check"  ? Check(o)
             : o.command == "show" ? Show(o)
             : o.command == "msg"  ? Msg(o)
             : o.command == "sheet" ? Sheet(o)
                                    : Pm(o);
    std::fflush(stdout);
    CObjectEnvData::Instance().Clear();
    FreeXmlDefine();
    FreeStringTables();
    PakUnmountAllPaks();
    PakShutdown();
    EngineShutdown();
    return rc;
}
