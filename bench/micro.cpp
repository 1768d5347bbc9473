// Microbenchmarks of the reader and the extraction on the benchmark images:
//   d88bench_micro [benchmark flags] TWO_DISK.d88 MANY_DISK.d88 SCRATCH_DIR
// extractDisk writes its files into SCRATCH_DIR; its messages go to /dev/null while it runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "image/d88_image.h"
#include "tool/extract.h"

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

// Everything the tool does for the program disk: the boot sector, eight runs and eight files.
void extractProgramDisk(benchmark::State& state)
{
    if (!diskImage.open(twoDiskImage.c_str())) {
        state.SkipWithError("cannot open the two-disk image");
        return;
    }
    diskImage.setSectorRange(1, 16);
    diskImage.selectDisk(0);
    std::fflush(stdout);
    const int savedOut = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        if (!extractDisk()) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
    close(null);
    diskImage.open(nullptr);
}
BENCHMARK(extractProgramDisk);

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
