/*
 * Returns the version and commit given as macros by tivara_commit.h, and joins them with a program
 * name into one line, e.g. "prog <version> (commit <commit>)".
 */
#include "common/version.h"

#include "tivara_commit.h"

namespace tivara {

std::string_view programVersion() { return TIVARA_VERSION; }
std::string_view buildCommit() { return TIVARA_COMMIT; }

std::string versionLine(std::string_view program) {
    std::string line;
    for (std::string_view part : {program, std::string_view(" "), programVersion(),
                                  std::string_view(" (commit "), buildCommit(),
                                  std::string_view(")")}) {
        line.append(part);
    }
    return line;
}

}  // namespace tivara
