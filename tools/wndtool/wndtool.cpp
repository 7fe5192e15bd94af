// wndtool: window resource files for content authors, read in a game or content folder as the
// client reads them (loose files of the current folder, then the client's archives that exist
// there, then archives given with --pak).
//   wndtool check [options] [FILE...]   findings, one line each: "<file>: <id>: <finding>"
//   wndtool draw --out FILE.png [--size WxH] [--id N]... [options] [FILE...]
//     (windows with their backgrounds, main icons, frames and texts in the font slots of the define
//     file's "font" elements; never the cursor)
//   wndtool list [options] [FILE...]    one line per window definition, "id class", by ascending id
//   wndtool lua [options] [SCRIPT...]   "<script>: ok" or "<script>: <Lua's message>", one a line
//   wndtool gen [--out FILE] [DESCRIPTION]
//     (window definitions from a compact description, read from stdin without DESCRIPTION; the
//     format is described in window_gen.h)
//   wndtool layout [--size WxH] [--user FILE] [--fallback FILE] [--out FILE] [options]
//     (the window layout the client loads for a WxH screen, 1280x720 by default: every Lua global
//     the load set as "NAME = VALUE" in byte order of the names, then "refused NAME" for every
//     custom value name it refused; with --out the layout defaults written as the client saves
//     them)
// check reports missing templates and children, unknown kinds, child cycles, icon ids that no
// "icon" node defines and icon frame shapes that do not load; then it runs the scripts of the
// files' "script" nodes in the client's sandbox and reports every event handler a definition
// names that no script defines ("<file>: <id>: handler <event> <function> is not defined").
// Options: --pak FILE (repeatable), --define FILE (default setting\system_global.xml),
// --charset big5|gb2312|sjis|latin1|ksc5601|utf8.
// Without FILE arguments the window resource files and then the text-override files of the
// define file's window lists are read, in start-up order; lua without SCRIPT arguments checks the
// files of the "script" nodes of those resource files, in the order the client runs them.
// Status: 0 without findings (warnings aside), 1 with findings, 2 when a file cannot be read or
// parsed (draw writes no picture then). lua: 0 when every script loaded and ran in the client's
// sandbox, 1 otherwise, 2 when a resource file cannot be read or parsed. gen: 0 when the
// definitions were written, 1 for a fault in the description ("<file>: line N: <fault>" on
// stderr, nothing written), 2 when the description cannot be read or --out cannot be written.
// layout: 0 when a layout
// file was read, 1 when none could be opened, 2 when --out cannot be written.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_check.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/item_data_lua.h"
#include "engine/config/profile_writer.h"
#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tools/wndtool/window_gen.h"

namespace {

int Usage() {
    std::fputs(
        "usage: wndtool check [--pak FILE]... [--define FILE] [--charset NAME] [FILE...]\n"
        "       wndtool draw --out FILE.png [--size WxH] [--id N]... [--pak FILE]... [--define FILE]\n"
        "                    [--charset NAME] [FILE...]\n"
        "       wndtool list [--pak FILE]... [--define FILE] [--charset NAME] [FILE...]\n"
        "       wndtool lua [--pak FILE]... [--define FILE] [--charset NAME] [SCRIPT...]\n"
        "       wndtool gen [--out FILE] [DESCRIPTION]\n"
        "       wndtool layout [--size WxH] [--user FILE] [--fallback FILE] [--out FILE] [--pak FILE]...\n"
        "                      [--define FILE] [--charset NAME]\n",
        stderr);
    return 2;
}

struct Options {
    std::string command;
    std::vector<std::string> paks;
    std::string define = "setting\\system_global.xml";
    std::string charset;
    std::string out;
    std::string user, fallback;
    int width = 1280, height = 720;
    std::vector<int> ids;
    std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--pak" && hasValue) {
            o.paks.emplace_back(argv[++i]);
        } else if (a == "--define" && hasValue) {
            o.define = argv[++i];
        } else if (a == "--charset" && hasValue) {
            o.charset = argv[++i];
        } else if (a == "--out" && hasValue) {
            o.out = argv[++i];
        } else if (a == "--user" && hasValue) {
            o.user = argv[++i];
        } else if (a == "--fallback" && hasValue) {
            o.fallback = argv[++i];
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
                o.width > 2048 || o.height > 1600)
                return false;
        } else if (a == "--id" && hasValue) {
            o.ids.push_back(std::atoi(argv[++i]));
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return false;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.command == "layout") return o.files.empty();
    if (o.command == "gen") return o.files.size() <= 1;
    return o.command == "check" || o.command == "lua" || o.command == "list" ||
           (o.command == "draw" && !o.out.empty());
}

struct FileList {
    std::vector<std::string> resources, texts;
};

// The "load" entries of the define file's "window" and "windowtext" nodes.
FileList ReadWindowLists(const std::string& define) {
    FileList lists;
    CXMLParse xml;
    if (!xml.Load(define.c_str(), GetTextCodePageKind(), 0)) return lists;
    const auto read = [&](const char* name, std::vector<std::string>& out) {
        for (XmlNode* node = xml.FindNode(name); XmlIsNode(node); node = xml.NextNode(node)) {
            char text[64];
            for (int n = 1; n <= 16; ++n) {
                if (!xml.ReadAttrString(node, "load", n, text, sizeof text)) break;
                out.emplace_back(text);
            }
        }
    };
    read("window", lists.resources);
    read("windowtext", lists.texts);
    return lists;
}

bool SelectCharset(const Options& o) {
    if (o.charset.empty()) {
        ApplySystemCharset(o.define.c_str());
        return true;
    }
    if (!CharSetSelectByName(o.charset.c_str())) return false;
    const int kind = CharSetGetKind();
    SetTextCodePageKind(kind);
    return true;
}

// Loads the files into the manager; false (with a message) when one cannot be parsed. With
// perFile, reports what each file's readers met and counts the icon frames that do not load in
// *frameFindings.
bool LoadFiles(CWndManager& m, const Options& o, std::vector<std::pair<std::string, std::vector<int32_t>>>* perFile,
               int* frameFindings = nullptr, bool recordScripts = false) {
    FileList lists;
    if (o.files.empty())
        lists = ReadWindowLists(o.define);
    else
        lists.resources = o.files;
    for (const std::string& file : lists.resources) {
        std::set<int32_t> before;
        for (const auto& d : m.Definitions()) before.insert(d.first);
        const size_t dupBefore = m.DuplicateIds().size();
        const size_t missBefore = m.MissingTemplates().size();
        const size_t framesBefore = m.MissingIconFrames().size();
        if (!m.LoadWindowResource(file.c_str(), recordScripts)) {
            std::fprintf(stderr, "%s: cannot be read or parsed\n", file.c_str());
            return false;
        }
        if (perFile) {
            std::vector<int32_t> ids;
            // Ids this file defined: the new ones and the ones it defined again.
            for (const auto& d : m.Definitions())
                if (!before.count(d.first)) ids.push_back(d.first);
            for (size_t i = dupBefore; i < m.DuplicateIds().size(); ++i) {
                std::printf("%s: %d: warning: duplicate id\n", file.c_str(), m.DuplicateIds()[i]);
                ids.push_back(m.DuplicateIds()[i]);
            }
            for (size_t i = missBefore; i < m.MissingTemplates().size(); ++i)
                std::printf("%s: %d: missing template %d\n", file.c_str(), m.MissingTemplates()[i].first,
                            m.MissingTemplates()[i].second);
            for (size_t i = framesBefore; i < m.MissingIconFrames().size(); ++i) {
                std::printf("%s: icon %d: frame shape %s does not load\n", file.c_str(), m.MissingIconFrames()[i].first,
                            m.MissingIconFrames()[i].second.c_str());
                if (frameFindings) ++*frameFindings;
            }
            perFile->emplace_back(file, ids);
        }
    }
    for (const std::string& file : lists.texts) {
        if (!m.ReloadWindowText(file.c_str())) {
            std::fprintf(stderr, "%s: cannot be read or parsed\n", file.c_str());
            return false;
        }
    }
    return true;
}

// A whole data file through the pak layer (loose file first, then the mounted archives).
bool ReadThroughPaks(const std::string& path, std::string& bytes) {
    const int handle = PakOpen(path.c_str(), 0);
    if (handle == -1) return false;
    const bool read = PakReadWhole(handle, bytes);
    PakClose(handle);
    return read;
}

// Runs the scripts of the loaded files' "script" nodes in a fresh state of the client's sandbox
// whose "window" library works on the tool's window manager, then reports every handler of a
// definition that names no Lua function. Answers the number of findings.
int CheckHandlers(CWndManagerEx& m, const std::map<int32_t, std::string>& owner) {
    const std::vector<std::string> scripts = UnrunWindowScripts();
    ClearUnrunWindowScripts();
    InitWindowLua(&m);
    const std::unique_ptr<CLuaObj> lua = MakeCheckerLua();
    int findings = 0;
    if (!lua) {
        DestroyWindowLua();
        return 1;
    }
    for (const std::string& script : scripts) {
        std::string bytes, message;
        if (!ReadThroughPaks(script, bytes)) {
            std::printf("%s: cannot be read\n", script.c_str());
            ++findings;
        } else if (!lua->RunBuffer(bytes.data(), bytes.size(), ("@" + script).c_str(), &message)) {
            std::printf("%s: %s\n", script.c_str(), message.c_str());
            ++findings;
        }
    }
    for (const auto& [id, def] : m.Definitions()) {
        for (const auto& [event, name] : def.handlers) {
            if (!name || !*name) continue;
            if (lua->IsGlobalOfType(name, LUA_TFUNCTION)) continue;
            const auto file = owner.find(id);
            const char* eventName = WndEventNameOf(event);
            std::printf("%s: %d: handler %s %s is not defined\n", file != owner.end() ? file->second.c_str() : "(text)",
                        id, eventName ? eventName : "?", name);
            ++findings;
        }
    }
    DestroyWindowLua();
    return findings;
}

int Check(CWndManagerEx& m, const Options& o) {
    std::vector<std::pair<std::string, std::vector<int32_t>>> perFile;
    const size_t missingBefore = m.MissingTemplates().size();
    int frameFindings = 0;
    ClearUnrunWindowScripts();
    if (!LoadFiles(m, o, &perFile, &frameFindings, true)) return 2;
    int findings = static_cast<int>(m.MissingTemplates().size() - missingBefore) + frameFindings;
    const auto& defs = m.Definitions();
    // The file that defined each id last (the later definition wins).
    std::map<int32_t, std::string> owner;
    for (const auto& f : perFile)
        for (int32_t id : f.second) owner[id] = f.first;
    for (const auto& [id, def] : defs) {
        const std::string& file = owner.count(id) ? owner[id] : std::string("(text)");
        // A kind that no factory makes.
        std::unique_ptr<CWndBase> probe(m.CreateByKind(static_cast<uint32_t>(def.kind)));
        if (!probe) {
            std::printf("%s: %d: unknown kind %d\n", file.c_str(), id, def.kind);
            ++findings;
        }
        // Icons that no "icon" node defines: the main icon, and the frame pieces when the style
        // uses them.
        const int32_t windowId = id;  // clang 14 cannot capture a structured binding
        const auto checkIcon = [&](int iconId, const char* what) {
            if (iconId == 0 || m.GetIconDefinition(iconId)) return;
            std::printf("%s: %d: missing icon %d (%s)\n", file.c_str(), windowId, iconId, what);
            ++findings;
        };
        checkIcon(def.icon, "icon");
        if (def.style & kWndStyleFrame) {
            static constexpr const char* kPieces[9] = {"puzzle1", "puzzle2", "puzzle3", "puzzle4", "puzzle5",
                                                       "puzzle6", "puzzle7", "puzzle8", "puzzle9"};
            for (int i = 0; i < 9; ++i) checkIcon(def.puzzle[i], kPieces[i]);
        }
        for (int32_t child : def.children) {
            if (!defs.count(child)) {
                std::printf("%s: %d: missing child %d\n", file.c_str(), id, child);
                ++findings;
            }
        }
    }
    // Cycles through "child": a depth-first walk with colours over the definitions.
    std::map<int32_t, int> colour;  // 0 new, 1 on the path, 2 done
    std::set<int32_t> reported;
    std::vector<std::pair<int32_t, size_t>> stack;
    for (const auto& entry : defs) {
        if (colour[entry.first] != 0) continue;
        stack.push_back({entry.first, 0});
        colour[entry.first] = 1;
        while (!stack.empty()) {
            auto& [id, next] = stack.back();
            const WndDefinition& def = defs.at(id);
            if (next < def.children.size()) {
                const int32_t child = def.children[next++];
                if (!defs.count(child)) continue;
                if (colour[child] == 1) {
                    if (reported.insert(child).second) {
                        const std::string& file = owner.count(child) ? owner[child] : std::string("(text)");
                        std::printf("%s: %d: cycle\n", file.c_str(), child);
                        ++findings;
                    }
                } else if (colour[child] == 0) {
                    colour[child] = 1;
                    stack.push_back({child, 0});
                }
            } else {
                colour[id] = 2;
                stack.pop_back();
            }
        }
    }
    findings += CheckHandlers(m, owner);
    return findings > 0 ? 1 : 0;
}

// One line per window definition, "id class" in decimal, in ascending id order.
int List(CWndManagerEx& m, const Options& o) {
    if (!LoadFiles(m, o, nullptr)) return 2;
    for (const auto& [id, def] : m.Definitions()) std::printf("%d %d\n", id, def.kind);
    return 0;
}

bool WritePng(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // RGB565 expanded by bit replication, as the golden pictures are written.
            const unsigned p = pixels[static_cast<size_t>(y) * width + x];
            const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            row[x * 3] = static_cast<png_byte>(r << 3 | r >> 2);
            row[x * 3 + 1] = static_cast<png_byte>(g << 2 | g >> 4);
            row[x * 3 + 2] = static_cast<png_byte>(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(fp) == 0;
}

int Draw(CWndManagerEx& m, const Options& o) {
    if (!LoadFiles(m, o, nullptr)) return 2;
    std::vector<int> ids = o.ids;
    if (ids.empty()) {
        std::set<int32_t> named;
        for (const auto& d : m.Definitions())
            for (int32_t c : d.second.children) named.insert(c);
        for (const auto& d : m.Definitions())
            if (!named.count(d.first)) ids.push_back(d.first);
    }
    StartRenderer();
    SetScreenSize(o.width, o.height);
    ResetDrawList();
    // The font slots from the define file's "font" elements, as the program fills them at start-up,
    // so that the text controls show their texts.
    InitFonts(o.define.c_str());
    m.SetScreenSize(o.width, o.height);
    for (int id : ids)
        if (!m.CreateWnd(id, 0, 0, nullptr, 0)) std::fprintf(stderr, "%d: makes no window\n", id);
    m.DrawAll();
    std::vector<uint16_t> pixels(static_cast<size_t>(o.width) * o.height, 0);
    RenderToBuffer(pixels.data(), o.width * 2);
    m.DestroyAllWindows();
    ResetFonts();
    ShutdownRenderer();
    if (!WritePng(o.out, pixels, o.width, o.height)) {
        std::fprintf(stderr, "%s: cannot be written\n", o.out.c_str());
        return 2;
    }
    return 0;
}

int Lua(CWndManagerEx& m, const Options& o) {
    std::vector<std::string> scripts = o.files;
    if (scripts.empty()) {
        // Nothing registered runs window scripts here: loading records each "script" node's file.
        ClearUnrunWindowScripts();
        for (const std::string& file : ReadWindowLists(o.define).resources) {
            if (!m.LoadWindowResource(file.c_str(), true)) {
                std::fprintf(stderr, "%s: cannot be read or parsed\n", file.c_str());
                return 2;
            }
        }
        scripts = UnrunWindowScripts();
        ClearUnrunWindowScripts();
    }
    std::string out;
    const int status = CheckLuaScripts(scripts, ReadThroughPaks, &out);
    std::fputs(out.c_str(), stdout);
    return status;
}

// The layout the client loads for the screen size, in a fresh state of the checker's sandbox.
int Layout(const Options& o) {
    const std::unique_ptr<CLuaObj> lua = MakeCheckerLua();
    if (!lua) return 2;
    SetLayoutLua(lua.get());
    SetLayoutScreenSize(o.width, o.height);
    LayoutLoadReport report;
    const bool read = LoadLayoutFile(o.user.empty() ? nullptr : o.user.c_str(),
                                     o.fallback.empty() ? nullptr : o.fallback.c_str(), &report);
    for (const auto& [name, value] : report.globals) std::printf("%s = %d\n", name.c_str(), value);
    for (const std::string& name : report.refused) std::printf("refused %s\n", name.c_str());
    int status = read ? 0 : 1;
    if (!o.out.empty() && !SaveLayoutFile(o.out.c_str())) {
        std::fprintf(stderr, "%s: cannot be written\n", o.out.c_str());
        status = 2;
    }
    SetLayoutLua(nullptr);
    return status;
}

// Window definitions from a description file (or stdin), to --out (written whole) or stdout.
int Gen(const Options& o) {
    std::string description;
    const std::string name = o.files.empty() ? "<stdin>" : o.files[0];
    FILE* in = o.files.empty() ? stdin : std::fopen(name.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", name.c_str());
        return 2;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) description.append(buffer, n);
    const bool readFailed = std::ferror(in) != 0;
    if (in != stdin) std::fclose(in);
    if (readFailed) {
        std::fprintf(stderr, "%s: cannot be read\n", name.c_str());
        return 2;
    }
    std::string xml, error;
    if (!GenerateWindowDefinitions(description, &xml, &error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    if (o.out.empty()) {
        std::fwrite(xml.data(), 1, xml.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (!WriteFileAtomic(o.out, xml)) {
        std::fprintf(stderr, "%s: cannot be written\n", o.out.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    if (o.command == "gen") return Gen(o);
    SetCheckerClassRegistrations({RegisterItemDataClass});
    EngineInit();
    PakInit();
    MountGameArchives();
    for (const std::string& pak : o.paks) {
        if (PakMount(pak.c_str(), 0) < 0) {
            std::fprintf(stderr, "%s: cannot be mounted\n", pak.c_str());
            PakUnmountAllPaks();
            PakShutdown();
            EngineShutdown();
            return 2;
        }
    }
    int rc = 2;
    if (!SelectCharset(o)) {
        std::fprintf(stderr, "unknown character set %s\n", o.charset.c_str());
    } else {
        CWndManagerEx m;
        m.Init();
        rc = o.command == "check"    ? Check(m, o)
             : o.command == "list"   ? List(m, o)
             : o.command == "lua"    ? Lua(m, o)
             : o.command == "layout" ? Layout(o)
                                     : Draw(m, o);
    }
    std::fflush(stdout);
    PakUnmountAllPaks();
    PakShutdown();
    EngineShutdown();
    return rc;
}
