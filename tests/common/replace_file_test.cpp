// Replacing a file whole: temporary files of their own, the size checked, the
// old file kept whenever the new one is not complete.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/replace_file.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

using test::folderNames;
using test::readAll;
using test::TempDir;
using test::thrownMessage;
using test::writeAll;

// Two writers of one file: four figure runs onto one --out shared the
// temporary "o.png.saving" and failed.
TEST(FileReplacement, WritersOfOneFileNeverShareATemporaryFile) {
    TempDir dir;
    const auto file = dir / "o.png";
    FileReplacement first(file);
    FileReplacement second(file);
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(first.path().parent_path(), file.parent_path());
    FileHandle a = first.open();
    FileHandle b = second.open();
    std::fputs("first", a.get());
    std::fputs("second", b.get());
    second.commit(std::move(b), 6);
    first.commit(std::move(a), 5);
    EXPECT_EQ(readAll(file), "first");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"o.png"});
}

// The bytes a replacement puts in place are the ones its writer wrote: through
// its own stream, or by another writer (as Qt's figure writers do) that left
// the file closed.
TEST(FileReplacement, ABadSizeKeepsTheOldFile) {
    struct Case {
        const char* name;
        const char* written;
        bool ownStream;
        std::optional<std::uintmax_t> declared;
        const char* refusal;  // empty: replaced
    };
    const Case cases[] = {
        {"stream", "new", true, 3, ""},
        {"streamShort", "new", true, 4, "it holds 3 bytes where 4 were written"},
        {"otherWriter", "new", false, std::nullopt, ""},
        {"otherWriterNothing", "", false, std::nullopt, "nothing was written into it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "figure.png";
        writeAll(file, "old");
        FileReplacement replacement(file);
        FileHandle out = replacement.open();
        std::fputs(c.written, out.get());
        if (!c.ownStream) closeFile(out);
        const std::string message =
            thrownMessage<ReplaceError>([&] { replacement.commit(std::move(out), c.declared); });
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(message, "(nothing thrown)");
            EXPECT_EQ(readAll(file), c.written);
        } else {
            EXPECT_EQ(message, "cannot write " + file.string() + ": " + c.refusal);
            EXPECT_EQ(readAll(file), "old");
        }
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"figure.png"});
    }
}

// A batch puts its files in place in the order of their keys, whatever the
// order they were added in; at a file that fails, the earlier ones stay, the
// later ones never appear, and no temporary file is left.
TEST(ReplacementBatch, CommitsInKeyOrderAndStopsAtTheFirstFailure) {
    const auto add = [](ReplacementBatch& batch, const std::filesystem::path& folder, long long key,
                        const std::string& text, std::uintmax_t declared) {
        const auto file = folder / (std::to_string(key) + ".csv");
        auto replacement = std::make_unique<FileReplacement>(file);
        FileHandle out = replacement->open();
        std::fputs(text.c_str(), out.get());
        replacement->close(std::move(out));
        EXPECT_FALSE(std::filesystem::exists(file));
        batch.add(key, std::move(replacement), declared);
    };
    {
        TempDir dir;
        ReplacementBatch batch;
        add(batch, dir.path(), 3, "three", 5);
        add(batch, dir.path(), 1, "one", 3);
        add(batch, dir.path(), 2, "two", 3);
        std::vector<long long> committed;
        batch.commitAll(committed);
        EXPECT_EQ(committed, (std::vector<long long>{1, 2, 3}));
        EXPECT_EQ(readAll(dir / "2.csv"), "two");
        EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"1.csv", "2.csv", "3.csv"}));
    }
    TempDir dir;
    {
        ReplacementBatch batch;
        add(batch, dir.path(), 6, "six", 3);
        add(batch, dir.path(), 5, "five", 9);  // as if cut short after it was closed
        add(batch, dir.path(), 4, "four", 4);
        add(batch, dir.path(), 7, "seven", 5);
        std::vector<long long> committed;
        const std::string message =
            thrownMessage<ReplaceError>([&] { batch.commitAll(committed); });
        EXPECT_EQ(message, "cannot write " + (dir / "5.csv").string() +
                               ": it holds 4 bytes where 9 were written");
        EXPECT_EQ(committed, std::vector<long long>{4});
    }
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"4.csv"});
}

TEST(ReplaceFile, NamesTheFileAndTheReason) {
    TempDir dir;
    replaceFile(dir / "a.json", "{}");
    EXPECT_EQ(readAll(dir / "a.json"), "{}");

    const auto missing = dir / "no" / "a.json";
    try {
        replaceFile(missing, "{}");
        ADD_FAILURE() << "nothing thrown";
    } catch (const ReplaceError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + missing.string() + ": " + e.reason());
        EXPECT_EQ(e.reason(), "No such file or directory");
    }
}

}  // namespace
}  // namespace tivara
