// Walks the cycle model (cycle_model.h) over a list of executed instructions' addresses, one a
// line in hex, as the plugin writes them with `addresses=`: the model's tests give it lists worked
// out by hand.
//
// usage: zelpora-cycles TABLE < ADDRESSES
#include <cinttypes>
#include <cstdio>

#include "bench/cortex/host/cycle_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zelpora-cycles TABLE < ADDRESSES\n", stderr);
        return 2;
    }
    FILE* table = std::fopen(argv[1], "r");
    cycles::Image image;
    if (!table || !image.read(table)) {
        std::fprintf(stderr, "zelpora-cycles: no instruction table in %s\n", argv[1]);
        return 1;
    }
    std::fclose(table);

    cycles::Meter meter(image, stdout);
    uint64_t address = 0;
    while (std::scanf("%" SCNx64, &address) == 1) meter.step(address);
    return 0;
}
