// SHA-256 against the FIPS 180-4 examples, across block boundaries and in pieces.

#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "common/file.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

std::string digest(const std::string& bytes) {
    Sha256 h;
    h.add(bytes);
    return h.hex();
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block's padding.
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(digest(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesAndFilesGiveTheDigestOfTheWhole) {
    const std::string text(200, 'x');
    for (std::size_t cut : {0u, 1u, 63u, 64u, 65u, 199u}) {
        Sha256 h;
        h.add(text.substr(0, cut));
        h.add(text.substr(cut));
        EXPECT_EQ(h.hex(), digest(text)) << cut;
    }
    test::TempDir tmp;
    test::writeAll(tmp / "f.bin", text);
    EXPECT_EQ(sha256File(tmp / "f.bin"), digest(text));
    EXPECT_TRUE(test::mentions(
        test::thrownMessage<FileError>([&] { sha256File(tmp / "missing"); }), "missing"));
}

TEST(Sha256, FileDigestTakenAheadIsTheFilesDigest) {
    test::TempDir tmp;
    const std::string text(3'000'000, 'y');
    test::writeAll(tmp / "f.bin", text);
    const FileDigest ahead(tmp / "f.bin");
    EXPECT_EQ(ahead.digest(), digest(text));
    EXPECT_EQ(ahead.digest(), digest(text));
    EXPECT_TRUE(test::mentions(
        test::thrownMessage<FileError>([&] { FileDigest(tmp / "missing").digest(); }), "missing"));
    { const FileDigest unasked(tmp / "f.bin"); }  // stops and joins, no digest wanted
    // A FIFO nobody writes to must not block the end of the program.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    { const FileDigest fifo(tmp / "fifo"); }
}

}  // namespace
}  // namespace tivara
