/*
 * Runs jsoncpp's reader over a text with a nesting limit, turns its exceptions into a false
 * result, and hands the reason, empty after a success, to errors when given.
 */
#include "client/data/message/json_document.h"

#include <exception>
#include <memory>

bool ParseJsonDocument(std::string_view text, Json::Value* out, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kJsonNestingLimit;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string why;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), out, &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (errors) *errors = why;
    return parsed;
}
