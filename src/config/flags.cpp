/*
 * Maps a flag's key, without regard to case, to the matching string member of a vCfg for reading
 * and writing, and reads a flag's text in one of two ways.
 */
#include "config/flags.h"

#include "common/text.h"

namespace tivara {

namespace {

template <typename Holder>
auto* flagOf(Holder& holder, std::string_view key) {
    const std::string k = asciiLower(key);
    if (k == "lefteye") return &holder.lefteye;
    if (k == "righteye") return &holder.righteye;
    if (k == "nose") return &holder.nose;
    if (k == "mouth") return &holder.mouth;
    if (k == "forehead") return &holder.forehead;
    if (k == "ellipse" && holder.hasEllipse) return &holder.ellipse;
    // The typed null gives every return the same pointer type, const or not as the holder is.
    return static_cast<decltype(&holder.lefteye)>(nullptr);
}

}  // namespace

std::optional<std::string> vCfg::getKey(std::string_view key) const {
    if (const std::string* flag = flagOf(*this, key)) return *flag;
    return std::nullopt;
}

void vCfg::setKey(std::string_view key, std::string val) {
    if (std::string* flag = flagOf(*this, key)) *flag = std::move(val);
}

bool flagSet(std::string_view flag, FlagReading reading) {
    // E.g. "yes" is unset under SetWhenOne but set under SetUnlessZero.
    return reading == FlagReading::SetWhenOne ? flag == "1" : flag != "0";
}

}  // namespace tivara
