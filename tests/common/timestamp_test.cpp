/*
 * Checks timeStamp's text form, day.month.year_hour_minute_second with two-digit fields and a
 * four-digit year, for fixed local times and for now. localTime builds its time points through
 * mktime, so the expected strings hold in any time zone.
 */
#include "common/timestamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace tivara {
namespace {

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // With -1, mktime decides itself whether daylight saving applies, so a summer date is not off
    // by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(TimeStamp, TwoDigitFieldsAndFourDigitYearInLocalTime) {
    EXPECT_EQ(timeStamp(localTime(2026, 3, 5, 7, 8, 9)), "05.03.2026_07_08_09");
    EXPECT_EQ(timeStamp(localTime(2026, 12, 15, 14, 3, 59)), "15.12.2026_14_03_59");
    EXPECT_EQ(timeStamp(localTime(1999, 1, 1, 0, 0, 0)), "01.01.1999_00_00_00");
    // Fractions of a second do not round up.
    EXPECT_EQ(timeStamp(localTime(2026, 6, 30, 23, 59, 59) + std::chrono::milliseconds(999)),
              "30.06.2026_23_59_59");
}

TEST(TimeStamp, NowHasTheFolderNameForm) {
    EXPECT_TRUE(
        std::regex_match(timeStamp(), std::regex(R"(\d{2}\.\d{2}\.\d{4}_\d{2}_\d{2}_\d{2})")));
}

}  // namespace
}  // namespace tivara
