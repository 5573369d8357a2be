/*
 * Small text helpers: lower-casing A to Z, a path's bytes as text, checking UTF-8 and escaping
 * what a terminal would act on. isUtf8 and visibleText both walk the text one sequence at a time
 * through utf8Length.
 */
#include "common/text.h"

namespace tivara {

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string pathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when
// there is none (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form (E0 80 80); after 0xED one
        // above 0x9F would encode a surrogate.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one above 0x8F goes beyond
        // U+10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() < n || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return n;
}

}  // namespace

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = utf8Length(text);
        if (n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string visibleText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        const std::size_t n = utf8Length(text);
        // C1 controls (U+0080 to U+009F) are acted on by terminals too.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
        // Printable ASCII and any well-formed multi-byte sequence other than a C1 control are
        // kept; DEL (0x7F) falls through to a hex escape.
        if ((n > 1 && !c1) || (n == 1 && c >= 0x20 && c != 0x7F)) {
            out.append(text.substr(0, n));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // A C1 control escapes both its bytes, e.g. C2 85 gives \xc2\x85; a byte that starts
            // no valid sequence escapes alone.
            for (std::size_t i = 0; i < (c1 ? 2u : 1u); ++i) {
                const auto b = static_cast<unsigned char>(text[i]);
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
        // A byte that begins no valid sequence (n == 0) is passed alone, so reading resumes at the
        // very next byte.
        text.remove_prefix(n > 1 ? n : 1);
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += visibleText(text);
    out += '"';
    return out;
}

}  // namespace tivara
