// server_images_writer PLANTPATH WIDTH HEIGHT: builds a start image of that
// size with a pattern in it, writes its image cache file as the server does
// at shutdown, then creates PLANTPATH.done. The test that starts it runs it
// under a file size limit to make the cache's writes fail.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "server/win32/server_state.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using vg::server;
    if (__argc < 4) return 2;
    server.mainWindow = CreateWindowExA(0, "STATIC", "Verdigrove", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
    lstrcpynA(server.plantPath, __argv[1], sizeof server.plantPath);
    const int width = std::atoi(__argv[2]), height = std::atoi(__argv[3]);
    server.plantRect = RECT{0, 0, width, height};
    vg::CreateStartImage();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(server.imageDC, x, y, RGB(x % 200 + 20, y % 200 + 20, 90));
    vg::WriteImageCache();
    vg::DeleteImagePair();
    DestroyWindow(server.mainWindow);

    const std::string done = std::string(__argv[1]) + ".done";
    HANDLE marker = CreateFileA(done.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    return 0;
}
