#pragma once
// The check-box flag holders and how a flag's text reads.

#include <optional>
#include <string>
#include <string_view>

namespace tivara {

// The check-box flags of one section, as text ("1" on, "0" off).
class vCfg {
  public:
    std::string lefteye, righteye, nose, mouth, forehead, ellipse;
    bool hasEllipse = false;  // only the holder of aoiSettings keeps `ellipse`

    // The flag named like `key`, compared without regard to case; nullopt for others.
    std::optional<std::string> getKey(std::string_view key) const;
    void setKey(std::string_view key, std::string val);
};

// The two readings of a flag. They differ only for a text that is neither "1"
// nor "0" (a hand-edited "yes", an empty value): the check boxes, their toggle
// and the simulation's landmarks take only "1" as set; "OpenFace AOIs" drops a
// landmark (or the ellipse) only for "0".
enum class FlagReading {
    SetWhenOne,
    SetUnlessZero,
};
bool flagSet(std::string_view flag, FlagReading reading);

}  // namespace tivara
