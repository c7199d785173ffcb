// Whether the program runs under Wine, for the few places where Wine's
// behaviour differs from Windows' and needs a way round.
#pragma once

namespace vg {

// True under Wine (its ntdll exports wine_get_version).
bool RunningUnderWine();

}  // namespace vg
