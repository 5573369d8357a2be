#pragma once
// What a test checks about a thrown error: its message.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace tivara::test {

// The message of the `Error` that `action` throws, or "(nothing thrown)" when
// it throws nothing. An error of another type
// goes on to the test, which then fails.
template <class Error, class Action>
std::string thrownMessage(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const Error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Whether `message` holds `part`; a failure shows the whole message.
inline testing::AssertionResult mentions(const std::string& message, std::string_view part) {
    if (message.find(part) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "\"" << message << "\" does not mention \"" << part << "\"";
}

}  // namespace tivara::test
