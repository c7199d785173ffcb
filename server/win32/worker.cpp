// The worker thread: simulates the pending ticks, saves the plant, has an
// open plant dialog refresh itself and draws the next frame. The main
// thread wakes it through WakeWorker and stops it through StopWorker.
#include <process.h>

#include "server/win32/server_core.h"
#include "server/win32/server_state.h"
#include "simulation/advance.h"

namespace vg {

namespace {

// Set while the worker may run; reset by hook code 12, set again by 13.
HANDLE resumeEvent = nullptr;

// The pause of code 12 takes effect only here, where no lock is held.
void PausePoint() {
    if (server.pauseRequested && resumeEvent) WaitForSingleObject(resumeEvent, INFINITE);
}

// Steps 1 and 2 of the loop in one: Cycle replaces whatever command is
// there, except Stop, which a plain store could overwrite.
bool TakeCommand() {
    for (;;) {
        LONG command = server.workerCommand;
        if (command == Stop) return false;
        if (InterlockedCompareExchange(&server.workerCommand, Cycle, command) == command)
            return true;
    }
}

// Longest the worker holds the plant lock in one go; it lets go sooner
// when the main thread asks for the lock.
constexpr int64_t kChunkMicroseconds = 10000;

// One part of an advance under the plant lock: ticks until the part's time
// is up, the main thread wants the lock or the worker is to stop; the last
// part ends the advance. Returns the ticks done.
uint32_t AdvanceChunk(uint32_t ticks) {
    PlantLock lock;
    const int64_t start = Microseconds();
    uint32_t done = 0;
    while (done < ticks) {
        AdvanceTicks(server.plant, 1);
        done++;
        if (server.plantLockWanted || server.workerCommand == Stop ||
            Microseconds() - start >= kChunkMicroseconds)
            break;
    }
    if (done == ticks) FinishAdvance(server.plant);
    NoteLongest(&server.longestWorkerHold, Microseconds() - start);
    return done;
}

// The pending ticks in parts, the plant lock free between them; the parts
// together give what one advance of them all gives. A stop ends the
// advance early: the ticks left stay owed to the plant.
LONG AdvancePending() {
    const uint32_t n = uint32_t(server.pendingTicks);
    uint32_t done = 0;
    for (;;) {
        done += AdvanceChunk(n - done);
        // A critical section is not handed over in order: the worker waits
        // until the main thread has it before it asks again.
        while (server.plantLockWanted && server.workerCommand != Stop) Sleep(1);
        LowerWorkerAfterHandOver();
        if (done == n) break;
        PausePoint();
        if (server.workerCommand == Stop) {
            PlantLock lock;
            FinishAdvance(server.plant);
            server.ticksLeftAtStop = LONG(n - done);
            break;
        }
    }
    InterlockedExchangeAdd(&server.pendingTicks, -LONG(n));
    return LONG(n);
}

void RefreshDialog() {
    HWND dialog = server.plantDialog;
    if (dialog) SendMessageA(dialog, kRefreshMessage, 0, 0);
}

// Resets the wake event; a WakeWorker that came in just before the reset
// would be lost, so the event is set again when there is work.
void ResetWake() {
    ResetEvent(server.wakeEvent);
    if (server.workerCommand != Cycle || server.pendingTicks != 0) SetEvent(server.wakeEvent);
}

unsigned __stdcall WorkerMain(void*) {
    for (;;) {
        if (!TakeCommand()) break;
        server.workerIdle = true;
        if (WaitForSingleObject(server.wakeEvent, INFINITE) != WAIT_OBJECT_0) return 1;
        server.workerIdle = false;
        if (server.workerCommand == Stop) break;

        PausePoint();
        const bool saveOnly = InterlockedExchange(&server.saveRequested, 0) != 0;
        const LONG simulated = AdvancePending();
        SaveServerPlant();
        RefreshDialog();

        // Woken only for the save after OK: nothing new to draw.
        if (saveOnly && simulated == 0 && !server.redrawPending && server.workerCommand == Cycle) {
            ResetWake();
            continue;
        }
        if (server.workerCommand == Cycle) {
            if (!DisplayMatchesStart()) {
                ResetWake();
                continue;
            }
            PausePoint();
            // Nobody sees the desktop: the frame waits for the pause's end.
            if (server.workerCommand == Cycle && SurfaceDrawingPaused()) {
                server.frameSkipped = true;
                NoteFrame(false);
            } else if (server.workerCommand == Cycle) {
                RenderFrame();
                NoteFrame(true);
            }
        }
        if (server.workerCommand != Repeat) ResetWake();
    }
    SaveServerPlant();
    return 0;
}

}  // namespace

bool StartWorker() {
    resumeEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!resumeEvent) return false;
    unsigned id = 0;
    uintptr_t thread = _beginthreadex(nullptr, 0, WorkerMain, nullptr, 0, &id);
    if (!thread) return false;
    server.workerThread = HANDLE(thread);
    return true;
}

void RequestSave() {
    server.saveRequested = 1;
    if (server.wakeEvent) SetEvent(server.wakeEvent);
}

void PauseWorker() {
    if (!resumeEvent) return;
    ResetEvent(resumeEvent);
    server.pauseRequested = 1;
}

void ResumeWorker() {
    server.pauseRequested = 0;
    if (resumeEvent) SetEvent(resumeEvent);
}

void StopWorker() {
    if (server.workerThread) {
        server.workerPriority = THREAD_PRIORITY_NORMAL;
        SetThreadPriority(server.workerThread, THREAD_PRIORITY_NORMAL);
        for (;;) {
            ResumeWorker();
            server.workerCommand = Stop;
            SetEvent(server.wakeEvent);
            DWORD status = 0;
            if (!GetExitCodeThread(server.workerThread, &status) || status != STILL_ACTIVE) break;
            WaitDeliveringSentMessages(server.workerThread, 50);
        }
        CloseHandle(server.workerThread);
        server.workerThread = nullptr;
    }
    if (resumeEvent) {
        CloseHandle(resumeEvent);
        resumeEvent = nullptr;
    }
}

void WaitDeliveringSentMessages(HANDLE handle, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        // Delivered before every wait: a message sent just before the wait
        // began would not end it, and would wait for the next one.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        DWORD spent = GetTickCount() - start;
        if (spent >= ms) return;
        DWORD r = MsgWaitForMultipleObjectsEx(1, &handle, ms - spent, QS_SENDMESSAGE,
                                              MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1) return;
    }
}

}  // namespace vg
