// Table files of the game-list fuzz targets: a folder of the process's own, made once and removed
// at exit; the table loaders read their files from the current folder, which is this folder
// only while a TableFolderScope lives (the fuzzer's own paths are relative).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "tests/support/data_loaders.h"

inline std::string& FuzzTableFolder() {
    static std::string folder;
    return folder;
}

struct TableFolderScope {
    int back = open(".", O_RDONLY | O_DIRECTORY);
    TableFolderScope() {
        if (back < 0 || chdir(FuzzTableFolder().c_str()) != 0) std::abort();
    }
    ~TableFolderScope() {
        if (fchdir(back) != 0) std::abort();
        close(back);
    }
};

inline void FuzzWriteTable(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// Makes the folder with the empty side files the master loader wants.
inline void MakeFuzzTableFolder(const char* pattern) {
    std::string dir = pattern;
    if (!mkdtemp(dir.data())) std::abort();
    FuzzTableFolder() = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(FuzzTableFolder(), ec);
    });
    TableFolderScope here;
    std::filesystem::create_directories("setting");
    for (const char* name : {"setting/fuse.xml", "setting/worldboss.xml", "setting/shop.xml",
                             "setting/rewardcondition.xml"})
        FuzzWriteTable(name, "<root/>");
}

// Loads the string tables and the tables of a system file of the folder.
inline bool LoadFuzzTables(const char* systemFile) {
    TableFolderScope here;
    CreateStringArena();
    test_loaders::SetBattlePassLoader([] { return true; });
    test_loaders::SetMallLayoutLoader([](const char*) { return true; });
    const bool ok = LoadStringTables(systemFile, 2) && LoadXmlDefine(systemFile);
    test_loaders::SetBattlePassLoader(nullptr);
    test_loaders::SetMallLayoutLoader(nullptr);
    return ok;
}
