#pragma once
// The program's version and the commit it was built from.

#include <string>
#include <string_view>

namespace tivara {

std::string_view programVersion();  // "0.1"
std::string_view buildCommit();     // "e243a3bc1f2d", "...-dirty", or "unknown" outside git

// "<program> <version> (commit <commit>)", the line --version prints.
std::string versionLine(std::string_view program);

}  // namespace tivara
