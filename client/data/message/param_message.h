// Parameterised server messages: a small JSON document (a content text or text id with up to
// 20 indexed parameters, some of them tokens naming game objects) turned into a display text in
// the client's language. Messages come from a pool of four objects that is reused in turn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veyrun::message {

constexpr int kParamMessagePoolSize = 4;
constexpr int kMaxParams = 20;
constexpr int kTokenKindCount = 10;
// Nested token arguments are resolved this many levels deep; a deeper argument stays raw.
constexpr int kMaxTokenNesting = 8;

class ParamMessage {
public:
    ParamMessage() = default;
    virtual ~ParamMessage() = default;
    ParamMessage(const ParamMessage&) = delete;
    ParamMessage& operator=(const ParamMessage&) = delete;

    // A pool message, or null when the text is null, does not parse or breaks a document rule.
    // A jsoncpp exception prints "JSON parse error: %s\n" on stdout and yields null.
    static ParamMessage* Parse(const char* json);
    // The display text cut to size - 1 bytes and terminated (nothing written for size 0).
    static bool BuildText(const ParamMessage* message, char* dest, size_t size);
    static bool ParseTokenId(const char* text, int kind, int* id);

    void Reset(uint8_t type);
    void SetContent(const char* content) { content_ = content ? content : ""; }
    void SetContentId(int32_t id) { contentId_ = id; }
    void SetSex(uint8_t sex) { sex_ = sex; }
    bool AddIntParam(int index, int32_t textId);
    bool AddStringParam(int index, const char* text);

    uint8_t GetType() const { return type_; }
    uint8_t GetSex() const { return sex_; }
    std::string GetContent() const { return content_; }
    int32_t GetContentId() const { return contentId_; }
    uint8_t GetParamType(int index) const;
    int32_t GetIntParam(int index) const;
    std::string GetStringParam(int index) const;
    int32_t GetParamCount() const { return paramCount_; }

private:
    void PlaceParam(int index, uint8_t type);

    uint8_t sex_ = 0;
    uint8_t type_ = 1;
    int32_t contentId_ = 0;
    std::string content_;
    std::map<int, uint8_t> paramTypes_;
    std::map<int, int32_t> intParams_;
    std::map<int, std::string> stringParams_;
    int32_t paramCount_ = 0;
};

void CreateParamMessages();
void FreeParamMessages();
ParamMessage* AcquireParamMessage(uint8_t type);
ParamMessage* MakeTextMessage(const char* content);
ParamMessage* MakeIdMessage(int32_t contentId);

// Tokens: prefix, decimal id, then optionally "/" and an argument.
const char* GetTokenPrefix(int kind);  // "" outside 0..9
int GetTokenPrefixLength(int kind);
bool ParseToken(const char* text, int* kind, int* id, std::string* argument = nullptr);
void BuildParamStrings(const ParamMessage* message, std::vector<std::string>& out);
bool ResolveToken(int kind, int id, const std::string& argument, std::string& out);

bool ResolveItemName(int id, const std::string& argument, std::string& out);
bool ResolveStageName(int id, std::string& out);
bool ResolveNpcName(int id, std::string& out);
bool ResolveSkillName(int id, std::string& out);
bool ResolveStringText(int id, const std::string& argument, std::string& out);
bool ResolveQuestName(int id, std::string& out);
bool ResolveMagicName(int id, std::string& out);
bool ResolveDropName(int id, std::string& out);
bool ResolveCropName(int id, std::string& out);
bool ResolveAchievementName(int id, std::string& out);

}  // namespace veyrun::message
