// Writes the damaged image the browser page is tested with: a program disk with one sector of OP
// removed (track 43, R 5: OP is read in full up to it and lacks its last 3,072 bytes), a data disk
// whose name is Shift_JIS, and a blank disk that is neither. The program disk's name holds double
// quotes, which the tool's disk list escapes.
#include <cstdio>
#include <exception>

#include "tests/d88_builder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DAMAGED.d88\n", argc > 0 ? argv[0] : "d88webimages");
        return 1;
    }
    try {
        fixture::Disk program = fixture::programDisk(1);
        program.name = "DAMAGED \"PROG\"";
        program.track(43).remove(5);
        fixture::Disk data = fixture::dataDisk(2);
        data.name = "\x83\x66\x81\x5B\x83\x5E DISK";  // "data" in katakana, then " DISK"
        fixture::Disk blank = fixture::Disk::blank();
        blank.name = "BLANK";
        fixture::writeFile(argv[1], fixture::Image{}.add(program).add(data).add(blank).bytes());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
