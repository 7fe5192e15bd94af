// Reading the member site's answers with jsoncpp.
#include "client/app/web/web_login_result.h"

#include <json/json.h>

#include "client/data/message/json_document.h"

namespace {

// Turns the site's JSON text into a WebSiteAnswer. Text that does not parse to an object returns
// the defaults, and after that each field falls back on its own.
std::string TextOf(const Json::Value& object, const char* key) {
    const Json::Value& v = object[key];
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

WebSiteAnswer ParseWebSiteAnswer(const std::string& text) {
    WebSiteAnswer answer;
    Json::Value document;
    if (!ParseJsonDocument(text, &document) || !document.isObject()) return answer;
    // The const reference selects the operator[] that yields null for an absent key instead of
    // inserting it.
    const Json::Value& root = document;
    answer.parsed = true;
    answer.action = TextOf(root, "action");
    answer.result = TextOf(root, "result");
    answer.account = TextOf(root, "account");
    answer.verifyCode = TextOf(root, "verifyCode");
    const Json::Value& code = root["errcode"];
    if (code.isInt()) answer.errcode = code.asInt();
    return answer;
}
