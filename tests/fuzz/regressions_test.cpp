// The inputs that the fuzz targets once failed on, and their seed corpora,
// checked as the fuzz targets check them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "test_files.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

// A folder that cannot be opened gives an empty list, because the error_code overload of
// directory_iterator then yields the end iterator.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the file order the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, HoldEveryProperty) {
    const fuzz::Target& target = GetParam();
    const fs::path root(TIVARA_FUZZ_DIR);
    const auto regressions = filesIn(root / "regressions" / target.name);
    const auto corpus = filesIn(root / "corpus" / target.name);
    // Only the seed corpus must exist; a target may have no regressions folder.
    EXPECT_FALSE(corpus.empty()) << "no seed corpus for " << target.name;
    for (const auto* files : {&regressions, &corpus}) {
        for (const fs::path& file : *files) {
            SCOPED_TRACE(file.string());
            const std::string bytes = test::readAll(file);
            // A throwing check becomes a recorded failure, so the remaining files of the target
            // are still checked.
            try {
                target.check(bytes);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

// One test runs for each fuzz target, named after that target.
INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzInputs, ::testing::ValuesIn(fuzz::targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tivara
