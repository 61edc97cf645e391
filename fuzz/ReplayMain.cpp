// Replays every file of a corpus folder through a fuzz target's entry point,
// so the corpus runs as a plain test without libFuzzer. The targets that
// need files make them in the temporary folder and keep them for the whole
// run; here that is a folder of this run's own, removed at its end, so no
// replay leaves anything behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string made = (base / "fuzz-replay-XXXXXX").string();
    if (!::mkdtemp(made.data())) {
        std::perror("fuzz replay: no temporary folder of its own");
        return 1;
    }
    ::setenv("TMPDIR", made.c_str(), 1);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        if (!std::filesystem::exists(root))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
    }
    // An empty input is always worth one run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %d inputs\n", files);
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
    return 0;
}
