// Window handles: the slot of the manager's window table in bits 0-12 and a serial number in
// bits 13-31; 0 is no window. A handle is valid while its slot holds a window whose stored
// handle equals it.
#pragma once
#include <cstdint>

using WndHandle = uint32_t;

constexpr int kWndSlotCount = 4096;
constexpr uint32_t kWndSlotMask = 0x1FFF;
constexpr int kWndSerialShift = 13;
constexpr uint32_t kWndSerialMax = 0x7FFFF;

constexpr uint32_t WndHandleSlot(WndHandle handle) { return handle & kWndSlotMask; }
constexpr WndHandle MakeWndHandle(uint32_t slot, uint32_t serial) { return slot | (serial << kWndSerialShift); }
