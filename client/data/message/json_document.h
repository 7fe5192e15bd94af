// Reading the JSON documents the game receives: parameter messages, mail bodies and attachments,
// the web site's answers.
#pragma once
#include <json/json.h>

#include <string>
#include <string_view>

// None of them needs more than three levels; a document nested deeper than this is refused.
constexpr int kJsonNestingLimit = 16;

// Parses text into *out (comments allowed, as jsoncpp's default reader does). False on a syntax
// error or a document nested too deep, which the reader reports by throwing; *errors, when
// given, says why.
bool ParseJsonDocument(std::string_view text, Json::Value* out, std::string* errors = nullptr);
