// A strict JSON parser for checking the tool's documents (RFC 8259): one value and whitespace, no
// trailing commas, no NaN or Infinity, no leading zeros, only the standard escapes with surrogates
// in pairs, valid UTF-8 throughout, no byte order mark, and no name twice in one object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number as written; a string's UTF-8 bytes, escapes decoded
    std::vector<JsonValue> items;                            // an array's elements
    std::vector<std::pair<std::string, JsonValue>> members;  // an object's members, in order

    bool isNull() const { return kind == Kind::Null; }
    // The member named `name`, or nullptr (also when this is no object).
    const JsonValue* find(const std::string& name) const;
    // The names of an object's members, in order.
    std::vector<std::string> keys() const;
    // The value of an integer number; false when this is none or it does not fit.
    bool integer(int64_t& value) const;

    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }
};

// Parses `document`; on failure returns false and says where and why in `error`.
bool parseJson(const std::string& document, JsonValue& value, std::string& error);
