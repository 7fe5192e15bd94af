// The item and bag requests: the generic item senders whose meaning the caller picks by its
// values (slot commands, item commands, bank transfers, the use of a bag item) with the checks
// made before them (the bag arrangement's busy flags, the running trade's offer, the item lock).
#pragma once
#include <cstdint>

class CStageProc;

// Out-id 18 {u16 first, u32 second}; nothing while the bag arrangement is busy.
void SendItemSlotCommand(uint32_t first, uint32_t second);
// Out-id 19 {u16 bag slot, u32 value}; nothing for an item of the own trade offer or while the
// bag arrangement is busy.
void SendItemCommand(CStageProc& proc, int slot, uint32_t value);
// The own item of a bag slot used on a target: out-id 46 (8-bit slot) up to slot 255, out-id 306
// (32-bit slot) above; nothing without the own character or the item, for an item locked for
// use (text 4310), or for an item of flags 0x81FF while the bag arrangement is busy. True when
// sent.
bool SendUseItem(CStageProc& proc, int slot, uint32_t target);
// Out-ids 56 and 57 {u16 first, u16 second, u32 third}, no checks.
void SendBankTransfer(uint32_t first, uint32_t second, uint32_t third);
void SendCommand57(uint32_t first, uint32_t second, uint32_t third);
// Out-ids 316 and 358 {u32 value}, no checks.
void SendCommand316(uint32_t value);
void SendUseItem2ItemConfirm(uint32_t value);
