// The libFuzzer entry of one check of checks.h, chosen by TIVARA_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/checks.h"

namespace {

tivara::fuzz::Target chosen() {
    for (const auto& target : tivara::fuzz::targets()) {
        if (std::string_view(target.name) == TIVARA_FUZZ_TARGET) return target;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tivara::fuzz::Target target = chosen();
    target.check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
