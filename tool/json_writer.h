// A small JSON writer (RFC 8259) onto a stream: objects, arrays, keys and values, with commas and
// string escaping done here, so that no caller glues JSON together itself. Strings are written as
// UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD.
#pragma once

#include <cstdint>
#include <cstdio>

class JsonWriter {
public:
    explicit JsonWriter(std::FILE* stream) noexcept : out(stream) {}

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

private:
    static constexpr int kMaxDepth = 16;

    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    std::FILE* out;
    int depth = 0;
    bool first[kMaxDepth] = {};  // no value yet at this depth
    bool afterKey = false;
};
