// Writes the effect's PiPL bytes to the file named by its one argument, for
// the Windows resource compiler (Mirvo.rc).

#include "PiPL.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirvo_pipl_writer OUTPUT\n");
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(kMirvoPiPL.data()), static_cast<std::streamsize>(kMirvoPiPL.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "mirvo_pipl_writer: failed to write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
