// A map's events and conversations: the two XML blocks of a map file parsed into the event map
// (event id -> triggers with their conditions and actions) and the message map (message id ->
// text, options, condition triggers and the action trigger).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CXMLParse;
struct XmlNode;

struct MsgEventParam {
    int32_t kind = 0;  // always 0
    int32_t value = 0;
};

// A condition (with invert) or an action (invert stays 0) of a trigger.
struct MsgEventCondition {
    static constexpr int kMaxParams = 10;
    int32_t id = 0;
    int32_t invert = 0;
    std::array<MsgEventParam, kMaxParams> params{};
};

struct MsgEventTrigger {
    int32_t id = 0;
    int32_t contact = 0;
    uint16_t count = 0;
    uint16_t flag = 0;
    int32_t conditionCount = 0;
    int32_t actionCount = 0;
    std::vector<MsgEventCondition> conditions;
    std::vector<MsgEventCondition> actions;
};

struct MsgEvent {
    int32_t id = 0;
    int32_t cursor = 0;
    int32_t triggerCount = 0;
    std::vector<MsgEventTrigger> triggers;
    // Bit 15 always; bit contact - 1 for each trigger whose contact is 1..13.
    uint16_t contactFlags = 0x8000;
};

struct MsgText {
    static constexpr int kMaxOptions = 32;
    int32_t textId = 0;
    int32_t next = 0;
    int16_t face = 0;
    uint16_t optionCount = 0;
    std::vector<int32_t> optionTextIds;
    std::vector<int32_t> optionNextIds;
    int32_t conditionCount = 0;
    std::vector<MsgEventTrigger> conditions;
    std::vector<int32_t> successNextIds;
    std::unique_ptr<MsgEventTrigger> action;  // null without an action trigger
};

class CMsgEvent {
public:
    CMsgEvent() = default;
    virtual ~CMsgEvent() = default;
    CMsgEvent(const CMsgEvent&) = delete;
    CMsgEvent& operator=(const CMsgEvent&) = delete;

    // Read length bytes from the current position of an open pak handle and parse them as the
    // event (or conversation) block. False on a short read, an XML error or a "head" version
    // below "1.0"; the maps then stay as they were. On success the block replaces the map.
    bool LoadEvents(int handle, uint32_t length);
    bool LoadTexts(int handle, uint32_t length);
    // The same over text already in memory.
    bool ParseEvents(const char* text, size_t length);
    bool ParseTexts(const char* text, size_t length);

    // One "trigger" element into a record; always succeeds.
    static void ReadCondition(CXMLParse& xml, XmlNode* element, MsgEventTrigger& record);

    const MsgEvent* FindEvent(int id) const;
    const MsgText* FindText(int id) const;
    const std::map<int, MsgEvent>& Events() const { return events_; }
    const std::map<int, MsgText>& Texts() const { return texts_; }
    // Takes the event map of one and the message map of another (both parsed already).
    void TakeBlocks(CMsgEvent& events, CMsgEvent& texts) {
        events_ = std::move(events.events_);
        texts_ = std::move(texts.texts_);
    }
    void ClearEvents() {
        events_.clear();
        texts_.clear();
    }

private:
    std::map<int, MsgEvent> events_;
    std::map<int, MsgText> texts_;
};
