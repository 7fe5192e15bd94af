// The character area's handlers: the own character (message 2) and the own item list (26).
#include "client/stage/character/character_area.h"

#include "client/app/procs/login_proc.h"
#include "client/stage/net/enter_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_places.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/items.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"

namespace {

constexpr int kDeadActionState = 7;

}  // namespace

void CharacterArea::OnSelfAppear(StageMessage message) {
    DecodeThenApply<SelfAppearRecord>(message, DecodeSelfAppear, [this](const SelfAppearRecord& m) {
        CSprite* own = context_.GetOrCreatePlayerObject(m.serverId, true);
        if (!own) {
            TraceRecord("StageProc:noOwnCharacter", nullptr, int32_t(m.serverId));
            return;
        }
        if (auto* net = dynamic_cast<CNetObject*>(own)) {
            net->status = m.stateFlags;
            net->tableId = int32_t(m.characterId);
            CopyMessageText(net->name, m.name);
        }
        context_.SetObjectCell(own, m.cellX, m.cellY, true);
        own->SetDirection(FacingAngle(m.facing));
        auto* ch = dynamic_cast<CCharObject*>(own);
        if (ch) {
            ch->stateWord1 = m.stateFlags;
            ch->side = m.relation;
            ch->npcLook = int32_t(m.shape);
            ch->SetLookBytes({m.body, m.hair, m.height, m.colour, m.hairColour});
            ch->pairC = m.pairC;
            ch->level = int32_t(m.level);
        }
        own_.actionState = m.actionState;
        own_.secondPasswordSet = m.secondPasswordSet;
        context_.SetOwnCharacter(own);
        context_.ResetOwnContainers();
        dollSwitch_ = int(GetLua().GetGlobalInt("DollEffect"));
        dollHeadSwitch_ = !ScriptOptionOn("ShowNoHeadEQ");
        // Dressed from the (still empty) own containers; the item list (message 26) dresses it
        // again. A dead character is dressed the same way before it is shown dead.
        context_.RebuildCharLook(own);
        if (m.actionState == kDeadActionState) context_.OnCharacterDead(nullptr);
        own_.id = m.characterId;
        own_.body = m.body;
        CopyMessageText(own_.name, m.name);
        context_.EntryPartArrived(1u);
        context_.UpdateCamera();
        UpdateLoginWindowTitle(context_.EnteredSlot());
    });
}

void CharacterArea::OnItemsAdd(StageMessage message) {
    if (!context_.OwnCharacter()) return;
    DecodeThenApply<ItemsAddRecord>(message, DecodeItemsAdd, [this](const ItemsAddRecord& m) {
        CItems& items = context_.OwnItems();
        for (const ItemRecordView& r : m.records) items.SetFromRecord(r.record);
        context_.RebuildCharLook(context_.OwnCharacter());
        context_.PlayAreaMusic();
        context_.EntryPartArrived(2u);
    });
}
