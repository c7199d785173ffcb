// The named sections and the list mutex shared by the library in every
// server process and by the desktop surface; the gap-free server list.
#include "wallglint/surface_state.h"

#include <cstring>

namespace vg {

namespace {

// INVALID_HANDLE_VALUE asks for memory backed by the page file. The first process to name the
// section creates it zero-filled, so it starts with an empty list and free slots; later ones get
// the same memory.
void* MapSection(const char* name, DWORD size, HANDLE* mapping) {
    *mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!*mapping)
        return nullptr;
    void* view = MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!view) {
        // Clearing the handle as well keeps CloseSections from closing it a second time.
        CloseHandle(*mapping);
        *mapping = nullptr;
    }
    return view;
}

// These handles belong to the process, not to a Sections object, so only one Sections should be
// open at a time.
HANDLE sharedMapping = nullptr;
HANDLE privateMapping = nullptr;

// A lock holder never waits for another process, so this is generous.
constexpr DWORD kLockTimeoutMs = 5000;

}  // namespace

// Each part is opened only if still null, so a call after a partial failure retries just what is
// missing. On false, the parts that did open stay in *out for CloseSections.
bool OpenSections(Sections* out) {
    if (!out->shared)
        out->shared = static_cast<WallglintShared*>(
            MapSection(kWallglintSharedName, kWallglintSharedSize, &sharedMapping));
    if (!out->priv)
        out->priv = static_cast<PrivateState*>(
            MapSection(kPrivateSectionName, sizeof(PrivateState), &privateMapping));
    if (!out->listMutex)
        out->listMutex = CreateMutexA(nullptr, FALSE, kListMutexName);
    return out->shared && out->priv && out->listMutex;
}

void CloseSections(Sections* s) {
    if (s->shared)
        UnmapViewOfFile(s->shared);
    if (s->priv)
        UnmapViewOfFile(s->priv);
    if (sharedMapping)
        CloseHandle(sharedMapping);
    if (privateMapping)
        CloseHandle(privateMapping);
    if (s->listMutex)
        CloseHandle(s->listMutex);
    sharedMapping = privateMapping = nullptr;
    *s = Sections();
}

// The wait can time out, so callers must check locked() before relying on the lists.
ListLock::ListLock(const Sections& s) : mutex(s.listMutex), held(false) {
    if (!mutex)
        return;
    // An abandoned mutex (its holder died) still hands us the lock.
    DWORD r = WaitForSingleObject(mutex, kLockTimeoutMs);
    held = (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED);
}

ListLock::~ListLock() {
    if (held)
        ReleaseMutex(mutex);
}

// The count is clamped on every read because other processes can write it: -3 gives 0, and 40
// gives kMaxServers. Loops bounded by it stay inside servers[].
int ListedCount(const WallglintShared& shared) {
    int32_t n = shared.serverCount;
    if (n < 0)
        return 0;
    return n > static_cast<int32_t>(kMaxServers) ? static_cast<int>(kMaxServers) : n;
}

// Returns the lowest matching index; RemoveDeadServers relies on that to tell a repeated entry
// from the first.
int FindServer(const WallglintShared& shared, uint32_t window) {
    int n = ListedCount(shared);
    for (int i = 0; i < n; i++)
        if (shared.servers[i] == window)
            return i;
    return -1;
}

// Free slots hold window 0, so searching for 0 yields the first free one.
PlantSlot* FindSlot(PrivateState& priv, uint32_t window) {
    for (PlantSlot& slot : priv.plants)
        if (slot.window == window)
            return &slot;
    return nullptr;
}

// A window already listed keeps its slot and known area. A new one gets a cleared slot, preferably
// one left under the same handle, so no window owns two.
bool AddServer(Sections& s, uint32_t window) {
    WallglintShared& shared = *s.shared;
    if (FindServer(shared, window) >= 0)
        return true;
    int n = ListedCount(shared);
    if (n >= static_cast<int>(kMaxServers))
        return false;
    shared.servers[n] = window;
    shared.serverCount = n + 1;
    PlantSlot* slot = FindSlot(*s.priv, window);
    if (!slot)
        slot = FindSlot(*s.priv, 0);
    // Without a slot the server is still listed; SnapshotServers then reports the whole surface
    // for it.
    if (slot) {
        std::memset(slot, 0, sizeof *slot);
        slot->window = window;
    }
    return true;
}

// With A, B, C listed, removing A leaves C, B and a count of 2. Order is not kept.
bool RemoveServer(Sections& s, uint32_t window) {
    WallglintShared& shared = *s.shared;
    int i = FindServer(shared, window);
    if (i < 0)
        return false;
    int last = ListedCount(shared) - 1;
    // The freed index takes the last entry, which a caller walking upward
    // has not visited yet.
    shared.servers[i] = shared.servers[last];
    shared.servers[last] = 0;
    shared.serverCount = last;
    if (PlantSlot* slot = FindSlot(*s.priv, window))
        std::memset(slot, 0, sizeof *slot);
    return true;
}

// Windows reuses window handles, so a live handle alone proves little; the class name must match
// too.
bool LiveServerWindow(uint32_t window) {
    HWND w = ToWindow(window);
    if (!w || !IsWindow(w))
        return false;
    char name[64] = {};
    return GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, kPlantServerClass) == 0;
}

int RemoveDeadServers(Sections& s, RECT* gone) {
    WallglintShared& shared = *s.shared;
    // The section is anyone's to write: bring the count into range first.
    int32_t listed = ListedCount(shared);
    if (shared.serverCount != listed)
        shared.serverCount = listed;
    int removed = 0;
    // Walking down means the entry moved into a gap has already been checked. With A, dead, C, the
    // live C moves to index 1 and the walk goes on at 0.
    for (int i = ListedCount(shared) - 1; i >= 0; i--) {
        uint32_t window = shared.servers[i];
        // A second entry of one window goes as well: a walk would draw it twice.
        bool repeated = FindServer(shared, window) != i;
        if (!LiveServerWindow(window) || repeated) {
            int last = ListedCount(shared) - 1;
            shared.servers[i] = shared.servers[last];
            shared.servers[last] = 0;
            shared.serverCount = last;
            // The first entry still needs the slot, so a repeat leaves it alone. If the window is
            // dead, its area is added when the walk reaches that first entry.
            if (!repeated) {
                PlantSlot* slot = FindSlot(*s.priv, window);
                if (gone) {
                    // An unknown area becomes a box larger than ordinary desktops, so all of the
                    // surface is repainted.
                    RECT area = {0, 0, 32767, 32767};
                    if (slot && slot->rectKnown)
                        area = RECT{slot->rect[0], slot->rect[1], slot->rect[2], slot->rect[3]};
                    UnionRect(gone, gone, &area);
                }
                if (slot)
                    std::memset(slot, 0, sizeof *slot);
            }
            removed++;
        }
    }
    return removed;
}

void SetKnownRect(Sections& s, uint32_t window, const RECT& rect) {
    PlantSlot* slot = FindSlot(*s.priv, window);
    if (!slot)
        return;
    slot->rect[0] = rect.left;
    slot->rect[1] = rect.top;
    slot->rect[2] = rect.right;
    slot->rect[3] = rect.bottom;
    slot->rectKnown = 1;
}

// Takes the lock itself and copies the entries, so callers can message the servers after it is
// released. A lock timeout returns 0, just like an empty list.
int SnapshotServers(const Sections& s, const RECT& wholeSurface, ServerView out[kMaxServers]) {
    ListLock lock(s);
    if (!lock.locked())
        return 0;
    int n = ListedCount(*s.shared);
    for (int i = 0; i < n; i++) {
        uint32_t window = s.shared->servers[i];
        out[i].window = ToWindow(window);
        out[i].rect = wholeSurface;
        if (const PlantSlot* slot = FindSlot(*s.priv, window); slot && slot->rectKnown)
            out[i].rect = RECT{slot->rect[0], slot->rect[1], slot->rect[2], slot->rect[3]};
    }
    return n;
}

}  // namespace vg
