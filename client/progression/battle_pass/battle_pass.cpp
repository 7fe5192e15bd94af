// Battle pass file check for the data load.
#include "client/progression/battle_pass/battle_pass.h"

#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "engine/config/xml_parse.h"

bool LoadBattlePassData() {
    if (XmlOpen(kBattlePassFile) != 0) {
        DataPrintStdout("LoadBattlePassData Err, No File\n");
        SetLoadFailureNote(kBattlePassFile);
        return false;
    }
    XmlClose();
    return true;
}

void RegisterBattlePassLoader() { SetBattlePassLoader(LoadBattlePassData); }
