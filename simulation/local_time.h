// The local calendar date of a moment, for the plant's day of the year.
// Follows the C library's time zone (natively the TZ variable).
#pragma once

#include <cstdint>

namespace vg {

struct LocalDate {
    int yearSince1900;
    int dayOfYear;  // 0 = 1 January
};

// False when the C library cannot convert the moment.
bool ToLocalDate(int64_t secondsSince1970, LocalDate& out);

}  // namespace vg
