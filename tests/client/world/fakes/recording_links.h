// Recording stand-ins for the owners of the world's upward links: each registers itself while it
// lives and records the calls it sees. They are also the contract the real owners implement.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "client/world/links/world_links.h"

namespace world_test {

class RecordingShell : public ShellLink {
public:
    RecordingShell() { SetShellLink(this); }
    ~RecordingShell() override { SetShellLink(nullptr); }
    void SetPendingProcKind(int kind) override { pendingKinds.push_back(kind); }
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    bool DebugEnabled() override { return debug; }
    int FirstInputDevice() override { return inputDevice; }
    bool ShadowsShown() override { return shadows; }
    std::vector<int> pendingKinds;
    bool shadows = true;
    int screenWidth = 0, screenHeight = 0;
    bool debug = false;
    int inputDevice = -1;
};

class RecordingStage : public StageLink {
public:
    struct Request {
        uint16_t id;
        std::vector<uint8_t> body;
    };
    RecordingStage() { SetStageLink(this); }
    ~RecordingStage() override { SetStageLink(nullptr); }
    void SendRequest(uint16_t messageId, std::span<const uint8_t> body) override {
        requests.push_back({messageId, std::vector<uint8_t>(body.begin(), body.end())});
    }
    bool ShowHiddenObjects() override { return showHidden; }
    uint32_t MouseOverObject() override { return mouseOver; }
    bool HighlightMode() override { return highlightMode; }
    struct Contact {
        int32_t other, own;
        int kind;
    };
    void SendCommand13(int32_t other, int32_t own, int kind) override { contacts.push_back({other, own, kind}); }
    std::vector<Request> requests;
    std::vector<Contact> contacts;
    bool showHidden = false;
    uint32_t mouseOver = 0;
    bool highlightMode = false;
};

class RecordingProgression : public ProgressionLink {
public:
    RecordingProgression() { SetProgressionLink(this); }
    ~RecordingProgression() override { SetProgressionLink(nullptr); }
};

class RecordingSocial : public SocialLink {
public:
    RecordingSocial() { SetSocialLink(this); }
    ~RecordingSocial() override { SetSocialLink(nullptr); }
};

}  // namespace world_test
