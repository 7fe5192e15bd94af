// The character proc (kind 3): the three slots of the account that the login received, the
// selection, entering the game (message 6) and scheduling or cancelling a deletion. It takes
// over the login connection in Init and closes it in Exit.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/file_proc.h"
#include "client/app/procs/login_connection.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/procs/scrolling_backdrop.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/map/stage.h"
#include "engine/timing/game_timer.h"
#include "platform/net/net_callback.h"

// Seconds between creating a character and being allowed to delete it, and the countdown a
// scheduled deletion starts with.
constexpr int64_t kDeleteWaitSeconds = 43200;
constexpr uint32_t kDeleteCountdownSeconds = 43259;

// The slot texts as the slot windows show them.
std::string SlotLevelText(const CharSlotRecord& record);
// The slot's map name (Stage table), "" for an unknown map; cut for languages 4 and 5.
std::string SlotMapName(const CharSlotRecord& record);
// True when a name ends in "#" and a digit 1 to 9 (a new name is required).
bool NameNeedsRenaming(const char* name);
// Left (value 1) or right (value 2) from `from` over the slots holding characters.
int NextSlotByPad(const bool (&hasCharacter)[3], int from, int value);
// The text id of the star sign of a birthday (404 for a month outside 1 to 12).
int StarSignText(int month, int day);
// A second password: 6 to 32 ASCII letters and digits.
bool IsValidSecondPassword(const std::string& text);
// The logo marker's place in the logo chooser at (left, top): 4 cells a row, 54 pixels apart,
// 5 pixels inside the cell; false for a logo outside 0 to 11.
bool LogoMarkerPosition(int logo, int left, int top, int* x, int* y);
// The stored announcement number of "save/data/announce.dat" (4 bytes little-endian; 0 for a
// missing or short file), and writing it (temporary file and rename).
int ReadAnnouncementNumber();
bool WriteAnnouncementNumber(int number);
// A picture's alpha mask as the slot picture windows use it: "bmp\headmask.tga" in 16 bits,
// scaled to the size, one alpha 0 to 31 (the red channel) at each pixel's two bytes; empty when
// the mask picture does not load.
std::vector<uint8_t> HeadMask(int width, int height);
// Days of a month in the birthday list: 29 for month 2, 30 for 4, 6, 9 and 11, else 31.
int DaysOfBirthMonth(int month);
// Body forms in the order the creation shows them (2, 0, 1): the position of a value, and the
// value at a position (0 to 2).
int BodyFormPosition(int bodyForm);
int BodyFormAtPosition(int position);

enum CharTimerCallback : GameTimerValue { kCharTimerDeleteCountdown = 1 };

class CCharProc : public CBaseProc,
                  public INetCallback,
                  public IWndNotify,
                  public IMBNotify,
                  public IImageNotify,
                  public CGameTimer {
public:
    explicit CCharProc(CProcManager* manager);
    ~CCharProc() override;

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    void OnConnected(int) override {}
    void OnDisconnected(int handle) override;
    void OnError(int handle) override;
    void OnReceive(int handle, const uint8_t* bytes, int length) override;
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
    void OnMsgBox(int result, WndHandle ownerHandle, int32_t userValue) override;

    void OnDeleteScheduled(const LoginServerMessage& message);
    void OnDeleteCancelled(const LoginServerMessage& message);
    void OnEnterGameResult(const LoginServerMessage& message);
    void OnNumberText(const LoginServerMessage& message);

    void ShowSlot(int slot);
    void SelectSlot(int slot, bool force);
    void TryEnterGame();
    void EnterGame();
    void TryDeleteChar();
    void DeleteChar();
    void CancelDelete();
    void ShowDeletionState(int slot);
    void EnableSlotControls(bool on);

    // Character creation: the look panel 2566, the profile form 2548 and the request.
    void OpenCreation();
    void CancelCreation();
    void OpenProfileForm();
    void BackToLook();
    void ConfirmCreation();
    void SendCreateChar();
    void OnCreateResult(const LoginServerMessage& message);
    void SetGender(int gender);
    void StepBodyForm(int step);
    void StepHairStyle(int step);
    void PickHairStyle(int style);
    void PickFace(int face);
    void PickHairColour(int colour);
    void RotatePreview(int delta);
    void RebuildPreview();
    void OpenMonthList();
    void OpenDayList();
    void OpenBloodList();
    void PickMonth(int row);
    void PickDay(int row);
    void PickBlood(int row);
    void PickProfileChoice(int list, int row);
    void UpdateStarSign();

    // Account and character options.
    void OpenSetSecondPassword();
    void SetSecondPassword();
    void OnSetSecondPasswordResult(const LoginServerMessage& message);
    void OpenChangeSecondPassword();
    void ChangeSecondPassword();
    void OnChangeSecondPasswordResult(const LoginServerMessage& message);
    void OpenRemoveSecondPassword();
    void RemoveSecondPassword();
    void OnRemoveSecondPasswordResult(const LoginServerMessage& message);
    void SubmitSecondPassword();
    void OpenRename(int slot);
    void SubmitRename();
    void OnRenameResult(const LoginServerMessage& message);
    void OpenSecondName(int slot);
    void SubmitSecondName();
    void OnSecondNameResult(const LoginServerMessage& message);
    void OpenLogoChooser(int slot);
    void ChooseLogo(int logo);
    void MoveLogoMarker(int logo);
    void ShowAnnouncement();
    void CloseAnnouncement();

    // Face pictures: chosen from disk and uploaded (message 11), fetched through the picture
    // client when the server names one (message 9), shown in the slot when they arrive.
    void ChoosePicture();
    bool UploadPicture(const std::string& path);
    void OnPictureNotice(const LoginServerMessage& message);
    void OnPictureLoaded(uint32_t ownerId, const uint16_t* pixels, int fromServer) override;
    // Window 2740 + slot shows the logo "bmp\CharacterLogo\charlogo%02d.tga" (logo + 1) scaled
    // to the window, masked with the head mask; false when the logo is outside 0 to 11 or the
    // picture does not load.
    bool ShowSlotLogo(int slot, int logo);

    // What the slot windows show (kept here, so the state holds without the windows).
    struct SlotView {
        int picture = 0;
        bool frameEnabled = false;
        std::string levelText, jobText, mapName, captionText, classTitle, status1Text, status2Text, starSignText,
            bloodText;
        bool renameEnabled = false, secondNameEnabled = false;
        bool deletionShown = false;
        std::string deletionText;
        ObjectHandle figure = 0, marker = 0;
        GameTimerId countdownTimer = 0;
        std::vector<uint16_t> facePixels;  // 50 x 50 565, empty without a picture
        int shownLogo = -1;                // the logo window 2740 + slot shows, -1 none
    };
    SlotView slots[3];
    // A new name or second name: its window and field, the slot's button (base + slot), the text
    // of a refused name, the text of success, whether reserved and banned words are checked too,
    // and the slot's flag that allows the change.
    struct NameChange {
        int window, field, buttonBase, refusedText, doneText;
        bool wordChecks;
        bool SlotView::*allowed;
    };
    static const NameChange kRename, kSecondName;
    // The selected slot's checked new name from the change's field (false, told to the player,
    // when the change is not allowed or the name is refused); the slot and name are kept.
    bool TakeNewName(const NameChange& change, char (&name)[33]);
    // The server's answer: the slot whose change succeeded (its button disabled and hidden), or -1.
    int FinishNameChange(const NameChange& change, const LoginServerMessage& message);
    int selectedSlot = -1;
    int creationSlot = -1;
    int pendingAction = 0;
    int previewAngle = 192;
    // The creation's three figures, the selected slot before it, and the seven profile choices
    // (birth month, birth day, blood type, the rows of the lists 2541 to 2544).
    ObjectHandle creationFigures[3] = {};
    int slotBeforeCreation = -1;
    int profileChoices[7] = {};
    // The texts of the look panel and the profile form (kept here, so the state holds without
    // the windows).
    std::string bodyFormText, hairStyleText, monthText = "01", dayText = "01", starSignText, bloodTypeText;
    std::string confirmText;
    bool answered = false;
    bool entered = false;
    bool slotControlsEnabled = true;
    bool deleteEnabled = true, cancelEnabled = false;
    bool deleteConfirmOpen = false;
    std::string deleteConfirmText;
    WndHandle rootWindow = 0;
    // The preview stage: an empty stage of the screen's size that hosts the figures.
    std::unique_ptr<CStage> stage;
    CScrollingBackdrop backdrop;
    std::unique_ptr<CFileProc> fileProc;
    // The second password last entered in window 2515 (sent as its digest), the slot and name
    // of a rename or second name under way, the last logo change, the announcement.
    std::string enteredSecondPassword;
    bool hasEnteredSecondPassword = false;
    int nameSlot = -1;
    std::string pendingName;
    bool logoChanged = false;
    uint32_t lastLogoTime = 0;
    bool announcementShown = false;
    // Where ChoosePicture reads the chooser setting ("" for "web.ini" beside the program).
    std::string chooserSettings;

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue, GameTimerValue, GameTimerValue) override;

private:
    bool HasCharacter(int slot) const;
    bool DeletionPending(int slot) const;
    void ConnectionLost(bool error);
    void DeleteCreationFigures();
    ObjectHandle MakeFigure(const CharSlotRecord& record, int x, int y, int angle);
    void SetCreationText(int defId, std::string& held, const std::string& text);
    void MoveListMark(int listId, int oldRow, int newRow, int picture);
    void OpenProfileList(int windowId, int listId, const std::vector<std::string>& rows);
    void CloseProcWindow(int windowId);
    bool CreationCommand(int defId, uint32_t p1);
    bool OptionCommand(int event, int defId);
    std::string FieldText(int defId) const;
    void OpenOptionWindow(int defId);
    void CloseOptionWindow(int defId);
    static int CheckNewSecondPassword(const std::string& first, const std::string& newText, const std::string& repeat);
    void SubmitNewSecondPassword(int window, const std::string& first, const std::string& newText,
                                 const std::string& repeat, const std::function<void()>& send);
    void ShowSecondPasswordState(bool has);
    LoginMessageTable<CCharProc> messages_;
};
