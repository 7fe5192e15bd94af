// The item mall's fitting room and the hair salon: stand-alone previews of the own character
// drawn in a custom control of their window. The fitting room tries clothes, mounts and
// star-card figures on the preview or shows a piece of furniture, turned and mirrored; the salon
// previews hair styles, hair colours, colours and heights. The stage proc makes each once, when
// its window first asks, and deletes both when it leaves the world. Neither talks to the server.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/ui/wnd/wnd_base.h"

class CWndManagerEx;
class CStageProc;
class CSpriteManager;
class CSprite;
class CCharObject;
class CItems;

// The look a preview wears, built from the source character's worn items (equipment slots 1-7
// and 10 to look pairs 0-7, the costume slots 242-249 through their Doll records), copied into
// the preview with its head mode, body and back flags, then rebuilt whole. The fitting-room form
// (with ignoreCostume) also applies full costumes and sets the preview's mount pair; the salon
// form dresses every costume piece by piece and leaves the mount pair alone.
void BuildLookFromEquipment(const CItems& worn, const CCharObject& source, CCharObject& preview, bool ignoreCostume);
void BuildLookFromEquipment(const CItems& worn, const CCharObject& source, CCharObject& preview);

// The previews' draw layer: above the window's own controls.
inline constexpr int32_t kPreviewDrawLayer = 4000;

class CFittingRoom : public IWndCustom {
public:
    // In the mall: (window manager, stage proc, "WND_MALL", 12610, 12602).
    CFittingRoom(CWndManagerEx* wnd, CStageProc* proc, const char* globalName, int previewId, int listId);
    ~CFittingRoom() override;
    CFittingRoom(const CFittingRoom&) = delete;
    CFittingRoom& operator=(const CFittingRoom&) = delete;

    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int x, int y) override;

    // The preview control under the parent window shows furniture (the preview character goes)
    // or the own character in its worn look (the furniture sprite goes); nothing without the
    // control (and, for the character, without the own character).
    void BeginFurniturePreview(WndHandle parent, int value);
    void BeginCharacterPreview(WndHandle parent, int value);
    // The preview back to the own character's look, facing 192, without a star-card figure.
    void ResetCharacter();
    // The list's selected item tried on: wear puts a worn piece on (its Doll record's part),
    // otherwise the item is a mount or a star-card figure.
    void TryOn(bool wear);
    // A furniture item (type 58) shown at its decorate kind's scale; any other item shows none.
    void ShowFurniture(int itemId);
    // Rotatable furniture steps through its four facings (forward or back), other furniture
    // toggles its mirror; nothing for decorate 10 or without a sprite.
    void MirrorFurniture(int itemId, bool forward);
    void ClearFurniture() { shownDecorateKind_ = 0; }
    // Adds step to the preview character's facing angle (0 to 255, wrapping).
    void Turn(int step);

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }
    const std::string& globalName() const { return globalName_; }
    int previewId() const { return previewId_; }
    int listId() const { return listId_; }
    int shownDecorateKind() const { return shownDecorateKind_; }
    int value() const { return value_; }
    // The preview character and the furniture sprite (null when none).
    CCharObject* preview() const;
    CSprite* furniture() const;
    // The item id of the list's selected row (0: none).
    int SelectedItemId() const;

private:
    // The preview control under the parent (null when absent), attached to this object.
    bool Attach(WndHandle parent);
    CCharObject* Own() const;
    void DeletePreview();
    void DeleteFurniture();

    CWndManagerEx* wnd_;
    CStageProc* proc_;
    // The Lua global that holds the window's handle (at most 127 bytes).
    std::string globalName_;
    int previewId_;
    int listId_;
    // The preview's own objects: never part of a map.
    std::unique_ptr<CSpriteManager> sprites_;
    uint32_t previewHandle_ = 0;
    uint32_t furnitureHandle_ = 0;
    // 0: no furniture shown.
    int shownDecorateKind_ = 0;
    int value_ = 0;
};

// The salon preview bound to WND_SALON: one page of four at a time (the Lua global
// WND_SALON_TYPE), each with its preview control, choice list and confirm button.
class CSalonFitting : public IWndCustom {
public:
    CSalonFitting(CWndManagerEx* wnd, CStageProc* proc);
    ~CSalonFitting() override;
    CSalonFitting(const CSalonFitting&) = delete;
    CSalonFitting& operator=(const CSalonFitting&) = delete;

    WndHandle OnMouse(WndHandle, int, int, int, uint32_t) override { return 0; }
    void Draw(int x, int y) override;

    // Attaches the preview to a custom control of the window (nothing when the control is
    // absent; true when attached), makes the preview when missing with the own weapons, Reset.
    bool Begin(WndHandle window, int controlId);
    // The preview back to the own character's appearance and look, facing 192.
    void Reset();
    // The current page's selected row previewed (hair style, hair colour or colour).
    void Pick();
    // The height stepped by step among the three heights (clamped), shown as "nn/03".
    void StepHeight(int step);
    // The preview turned by steps facing units.
    void Turn(int steps);
    // The preview's height byte (page 1's choice); -1 while there is no preview.
    int GetHeightIndex() const;

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }
    CCharObject* preview() const;

private:
    CCharObject* Own() const;

    CWndManagerEx* wnd_;
    CStageProc* proc_;
    std::unique_ptr<CSpriteManager> sprites_;
    uint32_t previewHandle_ = 0;
};

// The rows of the "game" library that forward to the stage's previews (game.inimallfitting,
// game.mallfitting, game.mallfittingchecksex, game.mallfittingmirror, game.resetmallfitting,
// game.resetmallfittingfurniture, game.turnmallfitting, game.salonfitting, game.salontallfitting,
// game.turnsalonfitting, game.salonok), registered with the row registry.
void RegisterSalonRows();
