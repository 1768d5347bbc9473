// d88extract: copies the fixed sector runs of the program disk and the data disk into raw files.
#include "tool/walk.h"

int main(int argc, char** argv)
{
    return runTool(argc, argv);
}
