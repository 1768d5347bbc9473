// libFuzzer entry point of the whole-tool target.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzTool(data, size);
}
