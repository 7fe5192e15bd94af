// The small requests of the own character and its pet, and the single-purpose world requests
// (captcha answer, object information, another player's equipment, the tower, time-limited
// offers, the purchase module, the second name). Each is one field list of the request index.
#pragma once
#include <cstdint>
#include <span>

// A one-byte action of the own character (out-id 7).
void SendCommand7(int value);
// The facing direction, 0 to 7 (facing angle / 32) (out-id 12).
void SendCommand12(int direction);
// An interaction of two characters (out-id 13).
void SendCommand13(uint32_t firstId, uint32_t secondId, int kind);
// The target position in map pixels, as the map click has it (out-id 45).
void SendCommand45(uint32_t x, uint32_t y);
// A row of a nine-value table: the low byte of each value (out-id 58).
void SendCommand58(std::span<const int32_t, 9> values);
// A one-byte command with a typed name (out-id 77).
void SendCommand77(int value, const char* name);
// The summoned pet's new name (out-id 61); the stage proc keeps and shows it first.
void SendPetRenameRequest(const char* name);
// A pet command: its behaviour 0 to 2 and the other pet orders (out-id 62).
void SendPetCommandRequest(int command);
// The pets in the given bag slots come back (out-id 74): the low 16 bits of each value. At most
// 255 slots (the count is one byte): more sends nothing and is traced as a request overflow.
bool SendPetResurrect(std::span<const int32_t> slots);
// The second name text (out-id 64).
void SendSecondNameChange(const char* text);
// The captcha answer (out-id 69).
void SendAnswerCaptcha(const char* answer);
// The auto-fight check (out-id 78), a timer callback: it answers 0.
int SendAutoFightCheck(void* data);
// The information of an object not in view (out-id 79), no checks (RequestObjectInfo below).
void SendObjectInfoRequest(uint32_t objectId);
// Another player's equipment (out-id 80).
void SendViewOtherPlayerEquip(uint32_t characterId);
// Picks up the own tower (out-id 302).
void SendPickupTowerRequest(uint32_t towerId);
// The purchase module's request (out-id 318).
void SendCommand318(uint32_t value);
// The roulette's spin (out-id 356: the roulette and 1 for a free spin, 0 for a paid one) and its
// request for fresh free-spin information (out-id 357).
void SendTimeLimitBuyCount(uint32_t rouletteId, int freeSpin);
void SendTimeLimitBuy(uint32_t rouletteId);

// Asks about one object at most once while no more than 30 ticks (of the game window's tick
// count) have passed since the last request about it.
class ObjectInfoRequests {
public:
    // True when the request was sent.
    bool Request(uint32_t objectId, uint32_t now);

private:
    uint32_t lastId_ = 0;
    uint32_t lastTick_ = 0;
    bool any_ = false;
};
