// The picture transfer client: face pictures ("save/pic/<name>", 50 x 50 PNG files) asked for
// from the picture server with the time of the local copy, stored when they arrive and handed
// to a listener as 50 x 50 565 pixels; the same plain connection carries the registration of a
// new account. Polled from the owning proc's Process on the window thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <variant>

#include "client/app/net/send_packet.h"
#include "platform/net/net_callback.h"

// Receives a face picture: 50 x 50 565 pixels, valid only during the call; fromServer is 1 for
// a picture that arrived, 0 for the local copy.
class IImageNotify {
public:
    virtual ~IImageNotify() = default;
    virtual void OnPictureLoaded(uint32_t ownerId, const uint16_t* pixels, int fromServer) = 0;
};
class IRegisterAccountNotify {
public:
    virtual ~IRegisterAccountNotify() = default;
    virtual void OnRegisterResult(int result) = 0;
};
class IDeleteAccountNotify {
public:
    virtual ~IDeleteAccountNotify() = default;
    virtual void OnDeleteAccountResult(int result) = 0;
};

constexpr int kFacePictureSide = 50;
// Seconds a request for one owner blocks the next, and between connection attempts.
constexpr int64_t kPictureRequestSeconds = 30;
constexpr int64_t kPictureConnectSeconds = 60;
// The registration result when the connection fails or closes.
constexpr int kRegisterConnectionLost = 164;

// The picture server's messages, decoded whole.
struct PictureReplyMessage {  // 0
    uint32_t ownerId = 0;
    std::string name;
    bool hasData = false;
    const uint8_t* png = nullptr;  // inside the received message
    size_t pngLength = 0;
};
struct PictureDeleteMessage {  // 2
    std::string name;
};
struct PictureResultMessage {  // 3 registration, 4 account deletion
    uint16_t id = 0;
    uint32_t result = 0;
};
using PictureServerMessage = std::variant<std::monostate, PictureReplyMessage, PictureDeleteMessage, PictureResultMessage>;
// False for a message that is short, whose PNG length runs past its end, or of another id.
bool DecodePictureServerMessage(const uint8_t* bytes, size_t length, PictureServerMessage& out);

// Message 0 and message 3 as the client sends them (empty packets when they cannot be built).
CSendPacket BuildPictureRequest(uint32_t ownerId, const char* timeText, const char* name);
CSendPacket BuildAccountRegistration(const char* account, const char* password, const char* languageTag,
                                     const std::string& tokenKey);
// The local copy's time as message 0 carries it: "%d-%02d-%02d %02d:%02d:%02d" in local time,
// or "0000-00-00 00:00:00" without a copy.
std::string PictureTimeText(const std::string& localPath);

class CFileProc : public INetCallback {
public:
    CFileProc(const char* address, int port, bool noConnect);
    ~CFileProc() override;
    CFileProc(const CFileProc&) = delete;
    CFileProc& operator=(const CFileProc&) = delete;

    void SetServer(const char* address, int port);
    bool CanRequestAgain(uint32_t ownerId, int64_t now);
    void RequestPicture(const char* name, uint32_t ownerId);
    void RegisterAccount(const char* account, const char* password);
    bool Process();
    void Reset();

    void OnConnected(int handle) override;
    void OnDisconnected(int handle) override;
    void OnError(int handle) override;
    void OnReceive(int handle, const uint8_t* bytes, int length) override;

    void OnPictureReply(const PictureReplyMessage& message);
    void OnPictureDelete(const PictureDeleteMessage& message);
    void OnResult(const PictureResultMessage& message);

    int connection = 0;
    char address[16] = {};
    int port = 0;
    std::map<uint32_t, int64_t> requestTimes;
    IImageNotify* imageNotify = nullptr;
    bool connected = false, connecting = false;
    int64_t lastAttempt = 0;
    std::deque<CSendPacket> sendQueue;
    IRegisterAccountNotify* registerNotify = nullptr;
    IDeleteAccountNotify* deleteNotify = nullptr;
    CSendPacket pendingRegistration, pendingSecond;

private:
    void Connect();
    void Lost(int handle);
};
