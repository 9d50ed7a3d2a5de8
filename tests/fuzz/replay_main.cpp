// Replays every file of a corpus folder through one fuzz target once, so the
// checked-in corpora run in the ordinary test run (and under the sanitizers).
//
//   fuzz_replay <target> <corpus-folder>
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <corpus-folder>\n", argv[0]);
        return 2;
    }
    const FuzzTarget* target = nullptr;
    for (const auto& candidate : fuzzTargets())
        if (std::strcmp(candidate.name, argv[1]) == 0)
            target = &candidate;
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s; there are:\n", argv[1]);
        for (const auto& candidate : fuzzTargets())
            std::fprintf(stderr, "  %s\n", candidate.name);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files in %s\n", argv[2]);
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->run(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs through %s\n", files.size(), target->name);
    return 0;
}
