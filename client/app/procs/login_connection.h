// What the three login procs (login, relogin, subset) share: the connection to the login server
// held in LoginState with its connect counter and cipher choice, the one login request per
// connection sent after the server's first frame, the copy of a successful login result into
// LoginState, and the 512-entry message table over the decoders of the login messages.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "client/app/net/login_messages.h"
#include "client/app/settings/login_state.h"

class INetCallback;
class CWndManager;
class CWndBase;
class IMBNotify;
struct ServerInfo;

// Cipher kinds of the login connection.
constexpr int kLoginSendCipher = 101;
constexpr int kLoginRecvCipher = 1;
// Login result codes and the texts of a lost connection.
constexpr uint16_t kLoginCodeCiphersOff = 0xFFFF;
constexpr int kTextConnectionClosed = 165;
constexpr int kTextConnectionError = 166;
// Ticks between a successful login and the character proc.
constexpr int kCharProcDelayTicks = 30;

// Which login request a connection sends.
enum class LoginRequestKind { None, Account, Code, Token };

// The request of the login proc (token, verification code or account); the relogin and subset
// procs never log in with a verification code again, so they pass allowCode false.
LoginRequestKind ChooseLoginRequest(const LoginState& state, bool allowCode);

class CLoginConnection {
public:
    // Closes an open connection of LoginState, opens the login endpoint with the handler and
    // sets the ciphers (101 send, 1 receive; both 0 when the ciphers-off flag is set). The
    // connect counter becomes 0. The new handle (0 when NetConnect failed; the handler's
    // OnError then ran).
    int Open(INetCallback* handler);
    void OnConnected() { ++connectCounter; }
    // Once per connection, while the counter is 1 and the server's first frame has arrived:
    // sends the request and the counter becomes 2. The kind sent (None when nothing was sent).
    LoginRequestKind SendLoginOnce(bool allowCode);

    int connectCounter = 0;
};

// Both ciphers of the connection become kind 0.
void ApplyCipherOff(int handle);

// The fields every login request carries (identity digest, language, Steam flag, fingerprint,
// adapter data); gathered once per run.
const LoginCommon& GetLoginCommon();

// Copies a successful login result into LoginState: the account block, the second-password
// flag, the usable slots and the per-slot facts; the login proc (full) also the second names
// and clears the channel.
void CopyLoginResult(const LoginResultMessage& result, LoginState& state, bool full);

// Picture of a channel's load in list 2699.
int ChannelLoadPicture(uint32_t load);
// The channel rows of a server: texts 361 + i with the server's name, and the load pictures of
// the channels that have a load.
void BuildChannelRows(int serverId, uint32_t count, const std::vector<uint32_t>& loads,
                      std::vector<std::string>& texts, std::vector<int>& pictures);

// The message text of an id, or "" (the string tables may not hold it).
const char* LoginText(int64_t id);
// Text `id` formatted through the checked formatter with the arguments.
template <typename... Args>
std::string LoginTextFormatted(int64_t id, const Args&... args);
// The text of an error answer into *out: the parameterised message when marker is not 0 and it
// parses (else `fallback`; false, nothing to show, for a null fallback), or the code's text.
bool LoginErrorText(uint16_t code, uint16_t marker, const std::string& paramText, const char* fallback,
                    std::string* out);
// Null-safe window calls: a window the manager has not created is skipped.
CWndBase* FindProcWnd(CWndManager* wnd, uint32_t root, int defId);
void ShowProcWnd(CWndManager* wnd, uint32_t root, int defId, bool show);
void EnableProcWnd(CWndManager* wnd, uint32_t root, int defId, bool enable);
void MoveProcWnd(CWndManager* wnd, uint32_t root, int defId, int x, int y);
// Sets the text of a text window (static, multi-line static) under the root; others keep theirs.
void SetProcText(CWndManager* wnd, uint32_t root, int defId, const std::string& text);
// The server list 2706: one row per server record with its name, one row always selected, the
// tooltips of definition 10043 switched on, and the row `selected` selected (nothing without
// the list).
void FillServerList(CWndManager* wnd, uint32_t root, int selected);
// The selected row of list 2706 (-1 for none), or `fallback` when the screen has no list.
int SelectedServerRow(CWndManager* wnd, uint32_t root, int fallback);
// The channel lists: the texts into 2531 (one row always selected, row 0 selected) and the load
// pictures into 2699 as rows without text.
void FillChannelLists(CWndManager* wnd, uint32_t root, const std::vector<std::string>& texts,
                      const std::vector<int>& pictures);
// A message box of the proc's window manager (nothing without one).
void ShowLoginBox(CWndManager* wnd, const std::string& text, int userValue, IMBNotify* notify);

// The server record of an id in the game window's list, or null.
const ServerInfo* FindLoginServer(int serverId);
int LoginServerCount();
const ServerInfo* LoginServerAt(int row);

// The table of one proc: handler per id (null: ignored) over the proc's decoder rows. A
// message is decoded whole before its handler runs; a short or refused one is dropped.
template <typename Proc>
class LoginMessageTable {
public:
    using Handler = void (Proc::*)(const LoginServerMessage& message);
    static constexpr int kEntries = 512;

    explicit LoginMessageTable(std::span<const LoginMessageEntry> decoders) : decoders_(decoders) {}
    void Set(int id, Handler handler) {
        if (id >= 0 && id < kEntries) entries_[static_cast<size_t>(id)] = handler;
    }
    bool Has(int id) const { return id >= 0 && id < kEntries && entries_[static_cast<size_t>(id)] != nullptr; }
    void Dispatch(Proc* proc, const uint8_t* bytes, int length) const {
        if (!bytes || length < 2) return;
        const int id = bytes[0] | bytes[1] << 8;
        if (!Has(id)) return;
        LoginServerMessage message;
        if (DecodeLoginServerMessage(decoders_, bytes, static_cast<size_t>(length), message) != DecodeResult::Decoded)
            return;
        (proc->*entries_[static_cast<size_t>(id)])(message);
    }

private:
    std::span<const LoginMessageEntry> decoders_;
    std::array<Handler, kEntries> entries_{};
};

#include "engine/util/format_checked.h"

template <typename... Args>
std::string LoginTextFormatted(int64_t id, const Args&... args) {
    return FormatCheckedString(LoginText(id), args...);
}
