// The recording test doubles of the client's seams: SEAM_RECORDING makes a row of a seam list
// (engine/core/seam_list.h) into an override that records the call with its arguments as text
// and answers what a test set for the operation's name (numbers; bool rows take 0 and 1), else
// the row's neutral value.
#pragma once
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace seam_test {

// One recorded call with its arguments as text: numbers in decimal, texts as they are, "(null)"
// for a null text, other pointers as "ptr" or "null", booleans "true"/"false", a span of 16-bit
// or wider integers as its values in brackets ("[3,4]"), any other value "value".
struct SeamCall {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const SeamCall&) const = default;
};
// Every recorded call of every recording double, in order.
std::vector<SeamCall>& SeamCalls();
// The calls of one operation.
std::vector<SeamCall> SeamCallsOf(const std::string& name);
// Answers given instead of the neutral value, by operation name.
std::map<std::string, int>& SeamAnswers();

inline std::string SeamArgText(const char* text) { return text ? text : "(null)"; }
inline std::string SeamArgText(bool value) { return value ? "true" : "false"; }
template <class T>
    requires(std::is_integral_v<T> && sizeof(T) > 1)
std::string SeamArgText(std::span<T> values) {
    std::string out = "[";
    for (size_t k = 0; k < values.size(); ++k) out += (k ? "," : "") + std::to_string(values[k]);
    return out + "]";
}
template <class T>
std::string SeamArgText(const T& value) {
    if constexpr (std::is_pointer_v<T>) return value ? "ptr" : "null";
    else if constexpr (std::is_arithmetic_v<T>) return std::to_string(value);
    else return "value";
}
template <class... A>
void RecordSeamCall(const char* name, const std::tuple<A...>& args) {
    SeamCall call{name, {}};
    std::apply([&](const auto&... a) { (call.args.push_back(SeamArgText(a)), ...); }, args);
    SeamCalls().push_back(std::move(call));
}
// The answer a test set for the name, else the neutral value (not evaluated for void rows).
template <class R, class Neutral>
R SeamAnswer(const char* name, Neutral neutral) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        if constexpr (std::is_arithmetic_v<R>) {
            auto it = SeamAnswers().find(name);
            if (it != SeamAnswers().end()) return static_cast<R>(it->second);
        }
        return neutral();
    }
}

}  // namespace seam_test

#define SEAM_RECORDING(R, name, params, args, neutral)                          \
    R name params override {                                                    \
        seam_test::RecordSeamCall(#name, std::make_tuple args);                 \
        return seam_test::SeamAnswer<R>(#name, [&]() -> R { return neutral; }); \
    }
