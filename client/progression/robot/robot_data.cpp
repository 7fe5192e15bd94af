// Auto-play settings object and its entries in the shell's table.
#include "client/progression/robot/robot_data.h"

#include <memory>

#include "client/app/shell_links.h"
#include "client/progression/battle_pass/battle_pass_rows.h"
#include "client/progression/collection/collection_rows.h"
#include "client/progression/roulette/roulette_rows.h"
#include "client/progression/modules/module_rows.h"
#include "engine/util/user_files.h"

namespace {
std::unique_ptr<CRobotData>& Slot() {
    static std::unique_ptr<CRobotData> instance;
    return instance;
}
}  // namespace

CRobotData* CRobotData::Instance(bool destroy) {
    if (destroy) {
        Slot().reset();
        return nullptr;
    }
    if (!Slot()) Slot() = std::make_unique<CRobotData>();
    return Slot().get();
}

void CRobotData::SetOwner(int server, const char* acc, const char* name, uint32_t id) {
    serverId = server;
    account = acc ? acc : "";
    charName = name ? name : "";
    charId = id;
}

std::string CRobotData::OwnerFileStem() const {
    std::string accountFile, charFile;
    if (!UserFileComponent(account.c_str(), &accountFile) || !UserFileComponent(charName.c_str(), &charFile)) return "";
    return std::to_string(serverId) + "_" + accountFile + "_" + charFile;
}

std::string CRobotData::FilePath() const {
    std::string accountFile, charFile, path;
    if (!UserFileComponent(account.c_str(), &accountFile)) return "";
    const std::string last = UserFileComponent(charName.c_str(), &charFile) ? charFile : std::to_string(int32_t(charId));
    const std::string file = "RobotData_" + std::to_string(serverId) + "_" + accountFile + "_" + last + ".data";
    return UserDataPath("save/data", file, &path) ? path : "";
}

bool CRobotData::Save(const char*) { return false; }
bool CRobotData::Load(const char*) { return false; }

void CRobotData::SetInt(int id, int value) {
    ints[id] = value;
    dirty = true;
}

void CRobotData::SetBool(int id, bool value) {
    bools[id] = value;
    dirty = true;
}

int CRobotData::GetInt(int id) const {
    auto it = ints.find(id);
    return it == ints.end() ? 0 : it->second;
}

bool CRobotData::GetBool(int id) const {
    auto it = bools.find(id);
    return it != bools.end() && it->second;
}

void CRobotData::SetPairList(int id, std::vector<std::pair<int, int>> pairs) {
    pairLists[id] = std::move(pairs);
    dirty = true;
}

const std::vector<std::pair<int, int>>& CRobotData::GetPairList(int id) const {
    static const std::vector<std::pair<int, int>> kNone;
    auto it = pairLists.find(id);
    return it == pairLists.end() ? kNone : it->second;
}

void RegisterProgressionLinks() {
    struct Links : ShellProgressionLinks {
        void RobotDataInstance(bool destroy) override { CRobotData::Instance(destroy); }
        void RobotDataSetOwner(int server, const char* acc, const char* name, uint32_t id) override {
            CRobotData::Instance()->SetOwner(server, acc, name, id);
        }
        bool RobotDataSave(const char* file) override { return CRobotData::Instance()->Save(file); }
    };
    static Links links;
    SetShellProgressionLinks(&links);
    RegisterModuleRows();
    RegisterBattlePassRows();
    RegisterCollectionRows();
    RegisterRouletteRows();
}
