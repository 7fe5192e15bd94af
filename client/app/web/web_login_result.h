// The JSON documents the member site sends back: a web login's outcome and a mailbox binding's.
#pragma once
#include <string>

struct WebSiteAnswer {
    bool parsed = false;  // a JSON object
    std::string action;   // "" when absent or not a text
    std::string result;
    std::string account;
    std::string verifyCode;
    int errcode = 0;      // 0 when absent or not a whole number
};

// Values that are not texts read as "", an "errcode" that is not a whole number as 0; nesting
// beyond a few levels, like anything that is not JSON, leaves parsed false.
WebSiteAnswer ParseWebSiteAnswer(const std::string& text);
