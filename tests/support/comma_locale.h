#pragma once
// A language that writes numbers with a decimal comma, as Qt sets the user's
// language for a whole program: made here by localedef from a definition of a
// few lines, so no installed language is needed.

#ifndef _WIN32
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.h"

namespace tivara::test {

// LC_NUMERIC with "," as the decimal point while it lives; "C" again after.
// active() is false where localedef is missing.
class CommaDecimalLocale {
  public:
    CommaDecimalLocale() {
        writeAll(dir_ / "comma.def",
                 "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\n"
                 "END LC_NUMERIC\n");
        std::string charmap = "<code_set_name> ASCII\nCHARMAP\n";
        const char* hex = "0123456789abcdef";
        for (int c = 0; c < 128; ++c) {
            const std::string code = {hex[c >> 4], hex[c & 15]};
            charmap += "<U00" + code + "> /x" + code + "\n";
        }
        writeAll(dir_ / "ascii.cm", charmap + "END CHARMAP\n");
        // Its warnings about the categories left out are of no matter here.
        const std::string command = "localedef -c -i " +
                                    shellQuoted((dir_ / "comma.def").string()) + " -f " +
                                    shellQuoted((dir_ / "ascii.cm").string()) + " " +
                                    shellQuoted((dir_ / "comma").string()) + " >/dev/null 2>&1";
        (void)std::system(command.c_str());
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaDecimalLocale() {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return active_; }

  private:
    TempDir dir_;
    bool active_ = false;
};

}  // namespace tivara::test
#endif
