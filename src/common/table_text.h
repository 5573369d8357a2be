#pragma once
// Wording that the table reader and writer share; not for use outside src/common.

#include <cstddef>
#include <string>

namespace tivara {

// "1 field", "3 fields".
inline std::string fieldCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

}  // namespace tivara
