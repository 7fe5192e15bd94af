// The stage proc's progression record set.
#include "client/progression/stage/progression_records.h"

#include "client/progression/robot/robot_data.h"

void StopRobotScripts() {}

// The module manager (and each module) goes before the records constructed with the set.
ProgressionRecords::~ProgressionRecords() { modules.reset(); }

void ProgressionRecords::CreateModuleManager(CWndManagerEx* wnd) { modules = std::make_unique<CModuleManager>(wnd); }

void ProgressionRecords::CreateModule(int kind) {
    if (modules) modules->CreateModule(kind);
}

void ProgressionRecords::RobotSetBool(int id, bool value) { CRobotData::Instance()->SetBool(id, value); }
void ProgressionRecords::RobotSetInt(int id, int value) { CRobotData::Instance()->SetInt(id, value); }
void ProgressionRecords::RobotClearDirty() { CRobotData::Instance()->ClearDirty(); }
bool ProgressionRecords::RobotSave() { return CRobotData::Instance()->Save(nullptr); }
void ProgressionRecords::RobotDelete() { CRobotData::Instance(true); }

void RegisterProgressionStageRecords() {
    RegisterProgressionRecords([](CStageProc& proc) -> std::unique_ptr<IProgressionRecords> {
        return std::make_unique<ProgressionRecords>(proc);
    });
}
