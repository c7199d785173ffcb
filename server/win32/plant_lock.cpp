// The plant lock as the main thread takes it: it never waits long for the
// worker. A busy lock raises the worker to normal priority (an idle-priority
// holder could otherwise be kept off the processor by any other program)
// and asks it to let go after the tick it is in.
#include <cstdio>
#include <cstdlib>

#include "server/win32/server_state.h"

namespace vg {

int64_t Microseconds() {
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (frequency.QuadPart <= 0) return int64_t(GetTickCount()) * 1000;
    return now.QuadPart / frequency.QuadPart * 1000000 +
           now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

void NoteLongest(volatile LONG* longest, int64_t microseconds) {
    LONG value = microseconds > 0x7fffffff ? 0x7fffffff : LONG(microseconds);
    for (;;) {
        LONG seen = *longest;
        if (value <= seen || InterlockedCompareExchange(longest, value, seen) == seen) return;
    }
}

PlantLock::PlantLock() {
    if (TryEnterCriticalSection(&server.plantLock)) return;
    if (GetCurrentThreadId() != server.mainThreadId) {
        EnterCriticalSection(&server.plantLock);
        return;
    }
    const int64_t start = Microseconds();
    InterlockedIncrement(&server.plantLockWanted);
    if (server.workerThread && !InterlockedExchange(&server.workerBoosted, 1))
        SetThreadPriority(server.workerThread, THREAD_PRIORITY_NORMAL);
    EnterCriticalSection(&server.plantLock);
    InterlockedDecrement(&server.plantLockWanted);
    NoteLongest(&server.longestMainWait, Microseconds() - start);
}

void LowerWorkerAfterHandOver() {
    if (server.plantLockWanted || !InterlockedExchange(&server.workerBoosted, 0)) return;
    SetThreadPriority(GetCurrentThread(), int(server.workerPriority));
    // The main thread may have asked again between the test and the lowering.
    if (server.plantLockWanted && !InterlockedExchange(&server.workerBoosted, 1))
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

void WriteLockStats() {
    const char* path = std::getenv("VG_LOCK_STATS");
    if (!path || !*path) return;
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "longest_worker_hold_us %ld\nlongest_main_wait_us %ld\n",
                     long(server.longestWorkerHold), long(server.longestMainWait));
        std::fclose(out);
    }
}

}  // namespace vg
