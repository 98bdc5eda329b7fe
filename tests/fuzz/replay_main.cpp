// Driver of a fuzz target without libFuzzer: replays corpus files, or mutates them for a bounded time.
//   TARGET_replay PATH...                 run every file (folders: every file inside)
//   TARGET_replay --mutate SECONDS PATH... also run random mutations of them for that long (seed 1)
//   --max-bytes N                         mutated inputs are cut to N bytes (default 65536)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Runs one fuzz target over inputs read from disk. main loads every file into memory, replays each
// once unchanged, then, when asked, keeps picking one at random and running a chain of 64
// successive mutations of it until the time is up. The target's return value is ignored, so it
// reports a failure by ending the process. The fixed seed repeats the same choices for the same
// inputs in the same order; the clock only decides how far they get.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input) { LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()); }

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes 1 to 8 edits, each an insert, an erase, an overwrite or a copy of a piece of the string
// itself.
std::string mutate(std::string s, std::mt19937_64& rng) {
    static const char alphabet[] = "{}[],:\"\\ 0123456789.eE-+truefalsnul_abc\x80\xff\n";
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        // The + 1 lets an edit fall just past the end: an insert then appends, while an erase or
        // overwrite does nothing.
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        const char c = alphabet[rng() % (sizeof alphabet - 1)];
        switch (rng() % 4) {
        case 0: s.insert(s.begin() + static_cast<long>(at), c); break;
        case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
        case 2: if (at < s.size()) s[at] = c; break;
        // substr returns a separate string of at most 16 bytes, cut short at the end, so inserting
        // it into its own source is sound.
        default: if (!s.empty()) s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 16)); break;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    double mutate_seconds = 0;
    std::size_t max_bytes = 1 << 16;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mutate" && i + 1 < argc) {
            mutate_seconds = std::atof(argv[++i]);
            continue;
        }
        if (a == "--max-bytes" && i + 1 < argc) {
            max_bytes = static_cast<std::size_t>(std::atoll(argv[++i]));
            continue;
        }
        std::filesystem::path p(a);
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) inputs.push_back(read_file(e.path()));
        } else {
            inputs.push_back(read_file(p));
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }
    for (auto& in : inputs) run(in);
    std::size_t runs = inputs.size();
    if (mutate_seconds > 0) {
        std::mt19937_64 rng(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(mutate_seconds);
        // The clock is read between chains, so a run may overshoot by up to 64 inputs.
        while (std::chrono::steady_clock::now() < end) {
            std::string s = inputs[rng() % inputs.size()];
            for (int k = 0; k < 64; ++k, ++runs) {
                s = mutate(std::move(s), rng);
                // The cut string is what the next step mutates; files replayed as they are keep
                // their full length.
                if (s.size() > max_bytes) s.resize(max_bytes);
                run(s);
            }
        }
    }
    std::printf("%s: %zu inputs run\n", argv[0], runs);
    return 0;
}
