// Area music and NPC voices of the game world.
#pragma once
#include <cstdint>
#include <string>

// The server id of the NPC last talked to (0: none); the NPC talk messages set it.
extern uint32_t LastTalkNpcServerId;
// While set, the battle tunes replace the area music.
extern bool BattleMusicOn;

// Plays a voice file (a safe relative name; others play nothing); false when it cannot play.
bool PlayVoiceName(const std::string& name);
// "voice\npc%05d%02d.ogg" of an NPC id and a voice index.
std::string NpcVoiceFileName(int npcId, int index);
// Plays "voice\npc%05d%02d.ogg" for an NPC id above 0 and an index of 0 or more; false otherwise
// or when the voice cannot be played.
bool PlayNpcVoiceFile(int npcId, int index);
// Plays the voice of `kind` (0 to 5) of the NPC last talked to, as "voice\%s.ogg".
bool PlayNpcVoice(int kind);
