// Writes a sample image: a program disk followed by a data disk, every sector's data distinct.
#include <cstdio>
#include <exception>

#include "tests/d88_builder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "d88sample");
        return 1;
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
