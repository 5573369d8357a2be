/*
 * Computes SHA-256 digests of byte streams and of files. Sha256 collects incoming bytes into
 * 64-byte blocks and passes whole blocks to blocks(). That runs them through the processor's SHA
 * instructions when the build is for x86 with GCC or Clang and the running processor reports them;
 * otherwise it runs them one by one through the portable block(). hex() pads the stream and reads
 * the eight state words out. sha256File feeds a file to a Sha256 in 1 MiB pieces, and FileDigest
 * runs it on its own thread so that digest() can later wait for a result already under way.
 */
#include "common/sha256.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/file.h"
#include "common/text.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
// Defined only where cpuid.h and the SHA intrinsics can be compiled; elsewhere only the portable
// rounds exist.
#define TIVARA_SHA_NI 1
#endif

namespace tivara {

namespace {

// One constant per round: block() indexes it by round number, the instruction path copies four at
// a time.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, as every call here passes; a shift by 32 would be undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

#ifdef TIVARA_SHA_NI
// The processor's SHA extensions: about eight times the plain rounds, which
// matters because every input file of an output folder is digested.
bool haveShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 1 must report both SSE4.1 and SSSE3, which the shuffles and blends below use; a leaf
    // the processor does not answer also gives false.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0 || (c & bit_SSSE3) == 0) {
        return false;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 29)) != 0;
}

// Runs `blocks` consecutive 64-byte blocks from `p` and stores the state back in the word order
// block() uses, so state_ means the same after either path.
__attribute__((target("sha,sse4.1"))) void shaExtensionBlocks(std::uint32_t* state,
                                                               const std::uint8_t* p,
                                                               std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The state as the instructions take it: ABEF and CDGH.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    // Each pass of the inner loop runs four rounds, two per sha256rnds2; the second call comes
    // after a shuffle brings the upper two message words into the low half the instruction reads.
    // Sixteen passes give the 64 rounds.
    for (; blocks > 0; --blocks, p += 64) {
        // Kept to add back after the 64 rounds, as block() adds its working values to state_.
        const __m128i abefSaved = abef;
        const __m128i cdghSaved = cdgh;
        __m128i w[4];
        for (int i = 0; i < 16; ++i) {
            __m128i& m = w[i % 4];
            // The first four groups are the block's own 16 words loaded through the byteSwap
            // shuffle; later groups are built from the previous four with msg1/msg2, as block()
            // builds w[16..63].
            if (i < 4) {
                m = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), byteSwap);
            } else {
                // w[i-4] is m itself; w[i-3], w[i-2], w[i-1] the other three.
                const __m128i& m3 = w[(i + 1) % 4];
                const __m128i& m2 = w[(i + 2) % 4];
                const __m128i& m1 = w[(i + 3) % 4];
                m = _mm_sha256msg2_epu32(
                    _mm_add_epi32(_mm_sha256msg1_epu32(m, m3), _mm_alignr_epi8(m1, m2, 4)), m1);
            }
            __m128i k;
            // The constants of rounds 4i to 4i+3.
            std::memcpy(&k, kRound.data() + 4 * i, sizeof k);
            __m128i msg = _mm_add_epi32(m, k);
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
        }
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }
    // Undoes the ABEF/CDGH arrangement so state_ is stored back in a..h order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Evaluated once during static initialisation, so blocks() tests a constant rather than asking the
// processor on each call.
const bool kShaExtensions = haveShaExtensions();
#endif

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::blocks(const std::uint8_t* p, std::size_t count) {
#ifdef TIVARA_SHA_NI
    if (kShaExtensions) {
        shaExtensionBlocks(state_.data(), p, count);
        return;
    }
#endif
    for (; count > 0; --count, p += 64) block(p);
}

void Sha256::block(const std::uint8_t* p) {
    // The schedule: words 0 to 15 are the block read big-endian, and each later word mixes earlier
    // ones, so every round has its own word.
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i) {
        w[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 |
               std::uint32_t{p[4 * i + 2]} << 8 | std::uint32_t{p[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state_;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the working values back makes each block build on the digest of the blocks before it.
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state_[i] += add[i];
}

// A partial block left from the last call is filled first, whole blocks are then hashed straight
// from `data`, and a tail under 64 bytes is kept in buffer_. With 60 bytes buffered, adding 10
// completes one block with 4 of them and leaves 6 buffered.
void Sha256::add(const void* data, std::size_t size) {
    if (size == 0) return;  // data may be null
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_ += size;
    constexpr std::size_t kBlock = 64;
    if (buffered_ > 0) {
        const std::size_t take = std::min(size, kBlock - buffered_);
        std::memcpy(buffer_.data() + buffered_, p, take);
        buffered_ += take;
        p += take;
        size -= take;
        if (buffered_ < kBlock) return;
        blocks(buffer_.data(), 1);
        buffered_ = 0;
    }
    const std::size_t whole = size / kBlock;
    if (whole > 0) blocks(p, whole);
    p += whole * kBlock;
    size -= whole * kBlock;
    std::memcpy(buffer_.data(), p, size);
    buffered_ = size;
}

std::string Sha256::hex() {
    // The length is taken before padding, because the padding goes through add() and raises
    // bytes_.
    const std::uint64_t bits = bytes_ * 8;
    const std::uint8_t one = 0x80;
    add(&one, 1);
    const std::uint8_t zero = 0;
    while (buffered_ != 56) add(&zero, 1);
    std::array<std::uint8_t, 8> length;
    // Big-endian bit length; this last add() completes a block, so buffered_ ends at 0.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    add(length.data(), length.size());
    static const char* digits = "0123456789abcdef";
    std::string text;
    // Each state word gives eight hex digits, high nibble first: 64 digits in all.
    for (std::uint32_t word : state_) {
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(word >> shift) & 0xf];
    }
    return text;
}

std::string sha256File(const std::filesystem::path& file) {
    return sha256File(file, std::stop_token());
}

// The stop request is checked before each 1 MiB read, so a stop is noticed within one piece of
// being asked.
std::string sha256File(const std::filesystem::path& file, std::stop_token stop) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileError("cannot read " + pathText(file) + ": " + std::strerror(errno));
    Sha256 hash;
    std::vector<char> piece(1 << 20);
    while (in) {
        // Empty text marks a stopped run; a finished digest is always 64 digits, so the two cannot
        // be confused.
        if (stop.stop_requested()) return {};
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // The read that reaches the end sets failbit but still reports its bytes through gcount(),
        // so the last partial piece is hashed before the loop ends.
        hash.add(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    // bad() separates a failed read from the end of the file, which sets only eofbit and failbit.
    if (in.bad()) throw FileError("cannot read " + pathText(file) + ": read error");
    return hash.hex();
}

FileDigest::FileDigest(std::filesystem::path file) : file_(std::move(file)) {
    // A FIFO or device would block the thread, and its exit, in open or read.
    if (!notRegularFile(file_).empty()) return;
    // For a regular file, the digest starts at once on a jthread that owns the promise, and its
    // shared future is kept. Otherwise result_ stays empty and digest() reads the file on the
    // caller's thread.
    std::promise<std::string> promise;
    result_ = promise.get_future().share();
    thread_ = std::jthread([file = file_, promise = std::move(promise)](
                               std::stop_token stop) mutable {
        // Any exception, FileError included, is stored in the promise, so digest() rethrows it on
        // the waiting thread rather than the worker ending the program.
        try {
            promise.set_value(sha256File(file, stop));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    });
}

FileDigest::~FileDigest() = default;  // the thread is asked to stop, then joined

// A shared_future can be read more than once, so digest() may be asked again; each call returns a
// copy of the same text.
std::string FileDigest::digest() const {
    if (!result_.valid()) return sha256File(file_);
    return result_.get();
}

}  // namespace tivara
