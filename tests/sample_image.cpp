// Writes a sample image: a program disk followed by a data disk, every sector's data distinct.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tests/d88_builder.h"

int main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "d88sample";
    // An option is asked for help, or a mistake: no file is named after it.
    const bool option = argc == 2 && argv[1][0] == '-';
    if (argc != 2 || option) {
        const bool help = option && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        std::fprintf(help ? stdout : stderr,
                     "Usage: %s OUTPUT.d88\nWrites a sample image (a program disk, then a data disk) to OUTPUT.d88.\n",
                     program);
        return help ? 0 : 1;
    }
    try {
        fixture::Disk program = fixture::programDisk(1);
        program.name = "SAMPLE PROGRAM";
        fixture::Disk data = fixture::dataDisk(2);
        data.name = "SAMPLE DATA";
        fixture::writeFile(argv[1], fixture::Image{}.add(program).add(data).bytes());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
