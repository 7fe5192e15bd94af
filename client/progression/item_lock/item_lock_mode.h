// The item-lock mode of the item window: while it is on, clicks on the own items mark them for a
// change of their lock state; the lock button sends every marked item in one request, and the
// server's answer (or a time-out) ends the mode. Meanwhile other item actions are refused.
#pragma once
#include <cstdint>
#include <map>

#include "client/ui/wnd/wnd_handle.h"

class CItem;
class CStageProc;
class CTradeSlots;
class CWndBase;
struct ItemLockMarks;

class CItemLockMode {
public:
    // The confirm box of the mode carries this user value.
    static constexpr int kConfirmBoxUserValue = 80010;
    // A request waits this long for its answer; a second request is refused within it.
    static constexpr uint32_t kWaitMs = 5000;
    // The item window's lock button and its two icons.
    static constexpr int kLockButton = 24409;
    static constexpr int kIconOff = 16152, kIconOn = 16153;

    // A marked item: where it was (container byte and slot) and its lock state then and wanted.
    struct Entry {
        uint8_t container = 1;
        uint16_t slot = 0;
        uint8_t current = 0;
        uint8_t next = 0;
    };

    CItemLockMode(CStageProc& proc, const CTradeSlots& trade) : proc_(proc), trade_(trade) {}

    // The per-tick step: a request without an answer for kWaitMs ends with text 4308 (not while
    // the game connection waits to reconnect).
    void CheckTimeout();
    // A message-box answer; true when it was the mode's confirm box.
    bool OnConfirmAnswer(int answer, int boxId);
    // Leaves the mode; with clearAll also forgets a pending request.
    void Reset(bool clearAll = true);
    // True, with text 4303, while the mode is on or a request waits.
    bool CheckBusy();
    // The lock button: enter the mode, or send the marked items.
    void Toggle();
    bool CanEnter() const;
    // Whether the item may be marked.
    bool CanSelect(const CItem* item) const;
    // Marks or unmarks an item.
    void ToggleSelect(const CItem* item);
    // Whether the window may close: true when the mode is off; else false, asking first.
    bool AskExit(bool closePackage);
    // The toolkit's event filter: true swallows the event.
    bool FilterEvent(CWndBase* wnd, int event);
    // A window is being destroyed.
    void OnWndDestroyed(WndHandle handle);
    // The own items changed: entries follow their items, entries whose item went are dropped.
    void RefreshSelection();
    void RefreshButton();
    // The server's answer (message 438).
    void OnAnswer(uint32_t number, uint8_t result);
    // What an item button shows: false for a button of no own item.
    bool GetButtonState(const CWndBase* button, ItemLockMarks* marks) const;

    bool IsActive() const { return active_; }
    bool IsPending() const { return pending_; }
    const std::map<uint64_t, Entry>& Selection() const { return selection_; }
    uint32_t PendingNumber() const { return pendingNumber_; }

    // The confirm box while it asks (0 none).
    WndHandle confirmBox = 0;

private:
    void SendRequest();
    void Finish(int textId);
    void Leave();
    void DestroyItemTooltips();
    void ShowText(int textId, int kind = 0) const;
    const CItem* FindLockableBySerial(uint64_t serial) const;
    // The own item a slot control of one of the item windows shows; null otherwise.
    const CItem* ItemOfButton(const CWndBase* button) const;
    // The item a slot control of another window shows with its lock picture (the bank, the pet
    // equipment, the equipment pets, the house pets and the PDComp slot); null otherwise.
    const CItem* ItemOfOtherButton(const CWndBase* button) const;
    // The handle of a top window named by its Lua global (0 when none is open).
    WndHandle GlobalWnd(const char* global) const;
    CWndBase* TopOf(const CWndBase* wnd) const;

    CStageProc& proc_;
    const CTradeSlots& trade_;
    std::map<uint64_t, Entry> selection_;
    bool active_ = false;
    bool pending_ = false;
    bool closePackage_ = false;
    bool recentlySent_ = false;
    WndHandle buttonWnd_ = 0;
    int buttonIcon_ = 0;
    uint32_t lastSend_ = 0;
    uint32_t pendingSince_ = 0;
    uint32_t pendingNumber_ = 0;
    uint32_t requestCounter_ = 1;
};
