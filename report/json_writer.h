// A small JSON writer (RFC 8259) onto one of the run's streams: objects, arrays, keys and values, with commas and
// string escaping done here, so that no caller glues JSON together itself. Strings are written as
// UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/text_out.h"

class JsonWriter {
public:
    explicit JsonWriter(TextOut& stream) noexcept : out(stream) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next value inside an object.
    void key(const char* name);

    void string(const char* text);
    // `length` bytes of `text`, which may hold NUL bytes.
    void string(const char* text, size_t length);
    void number(int64_t value);
    void boolean(bool value);
    void null();

    // A key and its value in one call.
    void field(const char* name, const char* text) { key(name); string(text); }
    void field(const char* name, int32_t value) { key(name); number(value); }
    void field(const char* name, int64_t value) { key(name); number(value); }
    void field(const char* name, bool value) { key(name); boolean(value); }

private:
    static constexpr int kMaxDepth = 16;  // the listing nests 9 deep; no deeper nesting is written

    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void put(const char* text);

    TextOut& out;
    int depth = 0;
    bool first[kMaxDepth] = {};  // no value yet at this depth
    bool afterKey = false;
};
