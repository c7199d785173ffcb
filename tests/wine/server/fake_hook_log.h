// What the stand-in hook library records for the server tests, in a named
// mapping that the test creates before it starts a server.
#pragma once

#include <cstdint>

namespace vg {

constexpr const char* kFakeHookLogName = "VgServerTestHookLog";
// The stand-in library's shared section: a name of its own, so that a real
// hook library loaded in the test process (and its surface) is left alone.
constexpr const char* kFakeSharedName = "VgServerTestSharedMEM";

struct FakeHookLog {
    volatile long refuseRegister;  // set by the test: Register answers false
    volatile long registerCalls;
    volatile long updateCalls;
    volatile long rehookCalls;
    volatile long unregisterCalls;
    int32_t lastUpdate[4];
    uint32_t registeredWindow;
    char registeredPath[260];
};

}  // namespace vg
