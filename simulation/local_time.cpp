// Local date through the C library's reentrant conversion: localtime_s in
// the Windows C runtime, localtime_r elsewhere. Neither touches shared
// state, so the dialog thread may convert times while the worker advances.
#include "simulation/local_time.h"

#include <ctime>

namespace vg {

bool ToLocalDate(int64_t secondsSince1970, LocalDate& out) {
    std::time_t t = std::time_t(secondsSince1970);
    if (int64_t(t) != secondsSince1970) return false;
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return false;
#else
    if (localtime_r(&t, &tm) == nullptr) return false;
#endif
    out.yearSince1900 = tm.tm_year;
    out.dayOfYear = tm.tm_yday;
    return true;
}

}  // namespace vg
