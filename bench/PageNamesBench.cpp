// How long naming the pages of many conversations of one title takes: N titles (default
// 20,000), all equal, named as a run names its pages.
//
//   palvo-page-names-bench [N]
//
// Prints "N names: S s" and the last name.
#include "export/PageFile.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::stol(argv[1]) : 20000;
    palvo::PageFileNames names;
    std::string last;
    const auto began = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i)
        last = names.nameFor("Kari Nordmann (+4791234567) Dalmund AS");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::printf("%ld names: %.3f s  last: %s\n", count, took.count(), last.c_str());
    return 0;
}
