// Replays saved inputs through the three fuzz targets without libFuzzer: every regular file in the
// directories (or the files) given, in name order. A broken invariant aborts with the input named.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "tests/d88_builder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY-OR-FILE...\n", argv[0]);
        return 2;
    }
    // Absolute paths first: the tool target moves the process into a scratch directory.
    std::vector<std::string> inputs;
    for (int k = 1; k < argc; ++k) {
        const fs::path given = fs::absolute(argv[k]);
        if (fs::is_directory(given)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(given))
                if (entry.is_regular_file() && entry.path().filename() != "README.md")
                    inputs.push_back(entry.path().string());
        } else if (fs::is_regular_file(given)) {
            inputs.push_back(given.string());
        } else {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[k]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 2;
    }
    for (const std::string& path : inputs) {
        const fixture::Bytes input = fixture::readFile(path);
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), input.size());
        fuzzReader(input.data(), input.size());
        fuzzTool(input.data(), input.size());
        fuzzArchive(input.data(), input.size());
    }
    std::printf("replayed %zu inputs through the reader, tool and archive targets\n", inputs.size());
    return 0;
}
