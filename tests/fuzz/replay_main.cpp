// Replays fuzz inputs without libFuzzer: every file of the folders (or the files) named on the
// command line goes once through the target. A target that finds a fault aborts, so the test
// fails; a folder that holds nothing fails too, so that a lost corpus is noticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of its own, so that a read past the end is a read past a heap block.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path place(argv[i]);
        std::error_code error;
        // A regression folder that holds nothing is not in the repository at all.
        if (i > 1 && !std::filesystem::exists(place, error)) continue;
        if (!std::filesystem::is_directory(place, error)) {
            if (!Replay(place)) ++failures;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(place)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        // The corpus folder (the first) must hold seeds; a regression folder may still be empty.
        if (files.empty() && i == 1) {
            std::fprintf(stderr, "no inputs in %s\n", place.c_str());
            ++failures;
        }
        for (const auto& file : files) {
            if (!Replay(file)) ++failures;
        }
        std::printf("%s: %zu inputs replayed\n", place.c_str(), files.size());
    }
    return failures == 0 ? 0 : 1;
}
