// Stub: replaced by the real implementation.
#include "common/config_store.h"
namespace vg {
char userDataDir[kDataDirSize];
char commonDataDir[kDataDirSize];
char installDir[kPathSize];
}
