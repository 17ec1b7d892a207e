// Stand-alone driver for fuzz targets when libFuzzer is not in the build.
// Replays every file named on the command line (or found in a named folder;
// a name that is neither fails the run), then runs a bounded, seeded series
// of mutations of those inputs and of random bytes, so every fuzz target also
// runs as an ordinary test.
// FUZZ_ITERATIONS overrides the number of generated inputs (default 20000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Mutate(std::vector<uint8_t>& v, std::mt19937& rng) {
    std::uniform_int_distribution<int> op(0, 5);
    std::uniform_int_distribution<int> byte(0, 255);
    switch (op(rng)) {
        case 0:
            if (!v.empty()) v[rng() % v.size()] = static_cast<uint8_t>(byte(rng));
            break;
        case 1:
            if (!v.empty()) v[rng() % v.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 2:
            v.insert(v.begin() + static_cast<long>(v.empty() ? 0 : rng() % v.size()), static_cast<uint8_t>(byte(rng)));
            break;
        case 3:
            if (!v.empty()) v.erase(v.begin() + static_cast<long>(rng() % v.size()));
            break;
        case 4:
            if (!v.empty()) v.resize(rng() % v.size());
            break;
        default: {
            static const uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xC0, 0xDB, 0x0A, 0x0D};
            if (!v.empty()) v[rng() % v.size()] = kInteresting[rng() % sizeof kInteresting];
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) seeds.push_back(ReadFile(e.path()));
        } else if (std::filesystem::exists(p)) {
            seeds.push_back(ReadFile(p));
        } else {
            // A seed folder that is not there would leave the target running on random bytes alone.
            std::fprintf(stderr, "fuzz driver: no seed file or folder %s\n", argv[i]);
            return 1;
        }
    }
    for (auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

    long iterations = 20000;
    if (const char* env = std::getenv("FUZZ_ITERATIONS")) iterations = std::atol(env);
    std::mt19937 rng(0x5eed);
    for (long i = 0; i < iterations; ++i) {
        std::vector<uint8_t> input;
        if (!seeds.empty() && (i % 4) != 0) {
            input = seeds[rng() % seeds.size()];
            int n = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < n; ++k) Mutate(input, rng);
        } else {
            input.resize(rng() % 512);
            for (auto& b : input) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz driver: %zu seeds, %ld generated inputs, no crash\n", seeds.size(), iterations);
    return 0;
}
