// Microbenchmarks of the reader and the extraction on the benchmark images:
//   d88bench_micro [benchmark flags] TWO_DISK.d88 MANY_DISK.d88 SCRATCH_DIR
// The in-process runs write their files into SCRATCH_DIR and their messages to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "image/d88_image.h"
#include "cli/tool.h"

namespace {

std::string twoDiskImage;
std::string manyDiskImage;

D88Image reader;

// Opening scans every disk header: 64 of them in the 82 MB image.
void openManyDisks(benchmark::State& state)
{
    for (auto _ : state) {
        if (!reader.open(manyDiskImage.c_str()) || reader.diskCount() != 64) {
            state.SkipWithError("cannot open the 64-disk image");
            break;
        }
        reader.open(nullptr);
    }
}
BENCHMARK(openManyDisks);

// The run of OP: 8,192 bytes, R 1..16 of track 42 and then of track 43.
void readSectorsAcrossTwoTracks(benchmark::State& state)
{
    uint8_t buffer[8192];
    if (!reader.open(twoDiskImage.c_str()) || !reader.selectDisk(0)) {
        state.SkipWithError("cannot open the two-disk image");
        return;
    }
    for (auto _ : state) {
        if (reader.readSectors(42, 21, 0, 1, 1, buffer, sizeof buffer) != int32_t(sizeof buffer)) {
            state.SkipWithError("short run");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof buffer));
    reader.open(nullptr);
}
BENCHMARK(readSectorsAcrossTwoTracks);

// Everything a run of the tool does on the two-disk image, in-process: the open, both boot
// sectors, eleven runs and eleven files.
void extractTwoDisks(benchmark::State& state)
{
    static Run run(nullptr, nullptr);
    std::FILE* const null = std::fopen("/dev/null", "w");
    std::string image = twoDiskImage;
    char programName[] = "d88extract";
    char* argv[] = {programName, image.data(), nullptr};
    for (auto _ : state) {
        run.setStreams(null, null);
        argv[1] = image.data();
        if (runTool(run, 2, argv) != 0) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    std::fclose(null);
}
BENCHMARK(extractTwoDisks);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s [benchmark flags] TWO_DISK.d88 MANY_DISK.d88 SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    twoDiskImage = argv[1];
    manyDiskImage = argv[2];
    if (chdir(argv[3]) != 0) {
        std::perror(argv[3]);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
