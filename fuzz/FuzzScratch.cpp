// Every fuzz program, replay and libFuzzer alike, keeps what it makes in a
// temporary folder of its own: the files the targets write for readers that
// only open paths, their language folders, and what Qt keeps there itself
// (its runtime folder). The folder becomes the process's temporary folder
// before any of that is made, and goes as the process ends: by returning
// from main (a replay) or by exit() (libFuzzer ends every run so). A run
// that crashes leaves it beside the input that crashed it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class FuzzScratch
{
public:
    FuzzScratch()
    {
        std::error_code failed;
        const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
        if (failed)
            return;
        std::string made = (base / "kest-fuzz-XXXXXX").string();
        if (!::mkdtemp(made.data())) {
            std::perror("fuzz: no temporary folder of its own");
            return;
        }
        m_folder = made;
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~FuzzScratch()
    {
        if (m_folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

private:
    std::string m_folder;
};

// Made before the targets' own objects and ended after them, whatever order
// the linker gives the files: what they keep open lies in the folder.
__attribute__((init_priority(101))) FuzzScratch scratch;

} // namespace
