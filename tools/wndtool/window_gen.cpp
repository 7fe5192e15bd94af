// Window definitions from a compact description (wndtool gen).
#include "tools/wndtool/window_gen.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Turns a line-based description into an XML text of elements with attributes and child id lists.
// GenerateWindowDefinitions cuts the text into lines, SplitWords makes words of them, and the
// Generator takes one statement at a time, appending to one element list that Xml prints once the
// last line has passed. Order matters: a parent has to be defined before the window that names it,
// and controls attach to the latest window statement. The first fault stops the run, so a
// half-filled Generator is dropped without being printed.
constexpr long kMaxId = 0x7FFFFFFF;
// Together with the range limit this keeps cell arithmetic inside a 32-bit long: the furthest
// place is 100000 + 4095 * 100000 = 409600000.
constexpr long kMaxCoordinate = 100000;
// Bounds the controls in one statement and also each side of a grid, so columns * rows stays at or
// below 16777216.
constexpr long kMaxRangeCount = 4096;

// The value is held as typed, without its quotes; escaping for XML happens only when the text is
// written.
struct Attribute {
    std::string name, value;
};

struct Element {
    std::string tag;
    int64_t id = 0;  // window elements only
    std::vector<Attribute> attributes;
    // Ids, not positions in the element list; they are printed in the order they were added.
    std::vector<int64_t> children;
};

struct Failure {
    std::string message;
};

// Splits a line into words; a double-quoted part keeps its spaces (the quotes are dropped, and
// inside them a backslash takes the next character as it stands); "#" outside quotes ends the
// line.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
    std::string word;
    // inWord is separate from word being non-empty, so that a bare "" still counts as an empty
    // word.
    bool inWord = false, quoted = false, escaped = false;
    for (char c : line) {
        if (quoted) {
            if (escaped) {
                word += c;
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // This also holds in the middle of a word: color=#fff leaves just color=, so such a value
        // needs quotes.
        if (c == '#') break;
        // Counting the carriage return as a blank lets descriptions with CRLF line ends through.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words->push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        // A quote may open inside a word and does not end it when it closes: text="a b" becomes
        // the single word text=a b.
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    // A backslash as the last character of a quoted part also ends up here, since the quote was
    // never closed.
    if (quoted) {
        *error = "unterminated quote";
        return false;
    }
    if (inWord) words->push_back(std::move(word));
    return true;
}

// Accepts decimal or 0x numbers within low..high, both included, and leaves *out untouched on
// failure. The length limit leaves room for a sign and 0x7FFFFFFF, which take 11 characters.
bool ParseNumber(const std::string& text, long low, long high, long* out) {
    if (text.empty() || text.size() > 12) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // Text without digits leaves end at its start, and trailing characters leave it on the first
    // of them, so both fail the *end test.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    // A leading zero would read as octal: only "0" and "0x..." are accepted.
    const size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // Without this test 010 would pass as 8; digits skips a sign so that -010 is caught as well.
    if (text.size() > digits + 1 && text[digits] == '0' && text[digits + 1] != 'x' && text[digits + 1] != 'X') return false;
    *out = value;
    return true;
}

// "A,B" (sep ',') or "AxB" (sep 'x').
bool ParsePair(const std::string& text, char sep, long low, long high, long* a, long* b) {
    // The split is at the first separator, so with 'x' the left number has to be decimal: 0x4x2
    // splits into 0 and 4x2 and is refused. *a may already be set when the second number fails.
    const size_t at = text.find(sep);
    return at != std::string::npos && ParseNumber(text.substr(0, at), low, high, a) &&
           ParseNumber(text.substr(at + 1), low, high, b);
}

bool IsName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Covers what a double-quoted attribute needs; an apostrophe can stay as it is there.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Works in one pass and does not scan inserted numbers again. For index 2 and id 102,
// "slot{i}_{id}" gives "slot2_102"; other braces are copied unchanged.
std::string Substitute(const std::string& value, long index, long id) {
    std::string out;
    for (size_t k = 0; k < value.size();) {
        if (value.compare(k, 3, "{i}") == 0) {
            out += std::to_string(index);
            k += 3;
        } else if (value.compare(k, 4, "{id}") == 0) {
            out += std::to_string(id);
            k += 4;
        } else {
            out += value[k++];
        }
    }
    return out;
}

class Generator {
public:
    // Needs at least one word, which the caller ensures by skipping blank lines. Attributes are
    // parsed before the statement is dispatched, so a malformed attribute is reported ahead of an
    // unknown statement or a missing id.
    bool Statement(const std::vector<std::string>& words, std::string* error) {
        std::vector<Attribute> attributes;
        std::set<std::string> seen;
        const bool hasId = words[0] == "window" || words[0] == "controls";
        // Word 1 is the id for window and controls, so their attributes start at word 2; for other
        // elements they start at word 1.
        for (size_t k = hasId ? 2 : 1; k < words.size(); ++k) {
            // Only the first '=' separates, so a value may contain more of them.
            const size_t eq = words[k].find('=');
            Attribute a{words[k].substr(0, eq == std::string::npos ? words[k].size() : eq),
                        eq == std::string::npos ? std::string() : words[k].substr(eq + 1)};
            if (eq == std::string::npos || !IsName(a.name)) return Fail(error, "expected name=value, got \"" + words[k] + "\"");
            // Unique names let Take stop at its first match and keep the written element free of
            // repeated attributes, which XML forbids.
            if (!seen.insert(a.name).second) return Fail(error, a.name + " given twice");
            attributes.push_back(std::move(a));
        }
        if (!IsName(words[0])) return Fail(error, "unknown statement \"" + words[0] + "\"");
        if (hasId && words.size() < 2) return Fail(error, words[0] + " without an id");
        if (words[0] == "window") return Window(words[1], attributes, error);
        if (words[0] == "controls") return Controls(words[1], attributes, error);
        // Such an element gets no id check, defaults or children, and it does not change which
        // window later controls belong to.
        elements_.push_back({words[0], 0, std::move(attributes), {}});
        return true;
    }

    std::string Xml() const {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
        for (const Element& e : elements_) {
            out += "  <" + e.tag;
            for (const Attribute& a : e.attributes) out += " " + a.name + "=\"" + Escape(a.value) + "\"";
            if (e.children.empty()) {
                out += "/>\n";
                continue;
            }
            out += ">\n";
            for (int64_t child : e.children) out += "    <child>" + std::to_string(child) + "</child>\n";
            out += "  </" + e.tag + ">\n";
        }
        return out + "</root>\n";
    }

private:
    static bool Fail(std::string* error, const std::string& message) {
        *error = message;
        return false;
    }

    // Takes the named attribute out of the list; false when absent.
    static bool Take(std::vector<Attribute>& attributes, const char* name, std::string* value) {
        for (auto it = attributes.begin(); it != attributes.end(); ++it) {
            if (it->name != name) continue;
            *value = it->value;
            attributes.erase(it);
            return true;
        }
        return false;
    }

    // A caller's own id or range would appear a second time beside the generated one.
    static bool Reserved(const std::vector<Attribute>& attributes, std::string* error) {
        for (const Attribute& a : attributes)
            if (a.name == "id" || a.name == "range")
                return Fail(error, a.name + " is written from the statement's id, at and size");
        return true;
    }

    // Windows and controls share this one set of ids, so a control cannot reuse a window's id
    // either.
    bool NewId(long id, std::string* error) {
        if (!ids_.insert(id).second) return Fail(error, "id " + std::to_string(id) + " defined twice");
        return true;
    }

    // class, style, at and size: the leading attributes of a window element.
    bool Frame(std::vector<Attribute>& attributes, const char* defaultClass, std::vector<Attribute>* head, long* x, long* y,
               long* w, long* h, std::string* error) {
        std::string cls = defaultClass ? defaultClass : "", style = "0x1", at = "0,0", size;
        const bool hasClass = Take(attributes, "class", &cls);
        if (!hasClass && !defaultClass) return Fail(error, "class missing");
        long number = 0;
        // number serves only for the check; the text itself goes into head, so a class typed as
        // 0x10 is written as 0x10, while ids and ranges come out in decimal.
        if (!ParseNumber(cls, 0, 0xFFFF, &number)) return Fail(error, "bad class \"" + cls + "\"");
        Take(attributes, "style", &style);
        if (!ParseNumber(style, 0, 0x7FFFFFFF, &number)) return Fail(error, "bad style \"" + style + "\"");
        Take(attributes, "at", &at);
        if (!ParsePair(at, ',', -kMaxCoordinate, kMaxCoordinate, x, y)) return Fail(error, "bad at \"" + at + "\"");
        if (!Take(attributes, "size", &size)) return Fail(error, "size missing");
        if (!ParsePair(size, ',', 0, kMaxCoordinate, w, h)) return Fail(error, "bad size \"" + size + "\"");
        *head = {{"class", cls}, {"style", style}};
        return Reserved(attributes, error);
    }

    static std::string Range(long x, long y, long w, long h) {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
    }

    // Takes the attributes by value because Take removes entries from them.
    bool Window(const std::string& idText, std::vector<Attribute> attributes, std::string* error) {
        long id = 0, x = 0, y = 0, w = 0, h = 0;
        if (!ParseNumber(idText, 1, kMaxId, &id)) return Fail(error, "bad window id \"" + idText + "\"");
        std::string parentText;
        long parent = 0;
        const bool hasParent = Take(attributes, "parent", &parentText);
        // Only ids of earlier window statements count, not those of controls. The window's own id
        // is not registered yet, so it cannot be its own parent.
        if (hasParent && (!ParseNumber(parentText, 1, kMaxId, &parent) || !windows_.count(parent)))
            return Fail(error, "parent \"" + parentText + "\" is no window above");
        std::vector<Attribute> head;
        if (!Frame(attributes, "1", &head, &x, &y, &w, &h, error) || !NewId(id, error)) return false;
        Element e{"window", id, {{"id", std::to_string(id)}}, {}};
        e.attributes.insert(e.attributes.end(), head.begin(), head.end());
        e.attributes.push_back({"range", Range(x, y, w, h)});
        e.attributes.insert(e.attributes.end(), attributes.begin(), attributes.end());
        // Elements are reached by position, since a pointer into the vector would not survive its
        // growth.
        if (hasParent) elements_[windows_[parent]].children.push_back(id);
        // Must come before the push_back: the current size is the position the new element is
        // about to take.
        windows_[id] = elements_.size();
        current_ = elements_.size();
        elements_.push_back(std::move(e));
        return true;
    }

    bool Controls(const std::string& idsText, std::vector<Attribute> attributes, std::string* error) {
        if (current_ == kNone) return Fail(error, "controls before any window");
        long first = 0, last = 0;
        const size_t dash = idsText.find('-');
        // Without a dash both ends parse the same text, so 5 means 5-5; 10-15 gives first 10, last
        // 15 and a count of 6.
        if (!ParseNumber(idsText.substr(0, dash), 1, kMaxId, &first) ||
            !ParseNumber(dash == std::string::npos ? idsText : idsText.substr(dash + 1), 1, kMaxId, &last) || last < first)
            return Fail(error, "bad id range \"" + idsText + "\"");
        const long count = last - first + 1;
        if (count > kMaxRangeCount) return Fail(error, "more than " + std::to_string(kMaxRangeCount) + " controls in a range");
        long x = 0, y = 0, w = 0, h = 0;
        std::vector<Attribute> head;
        if (!Frame(attributes, nullptr, &head, &x, &y, &w, &h, error)) return false;
        // Defaults make one row of touching cells. A step may be negative, which lays cells out
        // leftwards or upwards from the first one.
        long columns = count, rows = 1, dx = w, dy = h;
        std::string grid, step, order = "rows";
        if (Take(attributes, "grid", &grid) && !ParsePair(grid, 'x', 1, kMaxRangeCount, &columns, &rows))
            return Fail(error, "bad grid \"" + grid + "\"");
        if (Take(attributes, "step", &step) && !ParsePair(step, ',', -kMaxCoordinate, kMaxCoordinate, &dx, &dy))
            return Fail(error, "bad step \"" + step + "\"");
        Take(attributes, "order", &order);
        if (order != "rows" && order != "columns") return Fail(error, "order is rows or columns, not \"" + order + "\"");
        // Spare cells are allowed: 5 controls fit a 3x2 grid and leave the last one empty.
        if (columns * rows < count)
            return Fail(error, std::to_string(count) + " controls do not fit a grid of " + std::to_string(columns) + "x" +
                                   std::to_string(rows));
        // All ids are claimed before any element is added, so a duplicate inside the range leaves
        // the element list unchanged.
        for (long i = 0; i < count; ++i)
            if (!NewId(first + i, error)) return false;
        for (long i = 0; i < count; ++i) {
            const long id = first + i;
            // With a 3x2 grid, index 4 lands in column 1, row 1 by rows, but in column 2, row 0 by
            // columns. At 10,20 with step 40,40 that is place 50,60 or 90,20. Both divisors are at
            // least 1.
            const long column = order == "rows" ? i % columns : i / rows;
            const long row = order == "rows" ? i / columns : i % rows;
            Element e{"window", id, {{"id", std::to_string(id)}}, {}};
            e.attributes.insert(e.attributes.end(), head.begin(), head.end());
            e.attributes.push_back({"range", Range(x + column * dx, y + row * dy, w, h)});
            // The index counts from 0 within this statement, whatever the first id is.
            for (const Attribute& a : attributes) e.attributes.push_back({a.name, Substitute(a.value, i, id)});
            elements_[current_].children.push_back(id);
            elements_.push_back(std::move(e));
        }
        return true;
    }

    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<Element> elements_;
    std::map<long, size_t> windows_;  // window statements' ids to their elements
    std::set<long> ids_;
    // Position of the latest window statement's element; kNone until there is one.
    size_t current_ = kNone;
};

}  // namespace

bool GenerateWindowDefinitions(std::string_view description, std::string* xml, std::string* error) {
    Generator generator;
    int lineNumber = 0;
    while (!description.empty()) {
        // Blank and comment lines count too, so the number in a message matches the description as
        // an editor shows it.
        ++lineNumber;
        const size_t end = description.find('\n');
        const std::string_view line = description.substr(0, end);
        // Without a newline the rest was the last line, and emptying the view ends the loop. A
        // final newline adds no extra line.
        description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
        std::vector<std::string> words;
        std::string message;
        if (!SplitWords(line, &words, &message) || (!words.empty() && !generator.Statement(words, &message))) {
            *error = "line " + std::to_string(lineNumber) + ": " + message;
            return false;
        }
    }
    *xml = generator.Xml();
    return true;
}
