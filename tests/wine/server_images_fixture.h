// Shared set-up of the image-pair tests: a hidden window as the server's
// main window, the server program's resources, a scratch folder, and pixel
// read-back helpers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/image_file.h"
#include "server/win32/server_state.h"

namespace vgtest {

// Pixels of a context, row by row from the top, as COLORREF.
std::vector<COLORREF> ReadPixels(HDC dc, int width, int height);
SIZE BitmapSize(HBITMAP bitmap);
int BitmapDepth(HBITMAP bitmap);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// A 32-bit plant image whose pixel (x, y), y from the top, is colour(x, y).
vg::PlantImage MakeImage32(int width, int height, const std::function<COLORREF(int, int)>& colour);
// The colour of pixel (x, y), y from the top, of a 32-bit plant image.
COLORREF ImagePixel32(const vg::PlantImage& image, int x, int y);

// The banner bitmap of VGServer.exe and its pixels.
std::vector<COLORREF> BannerPixels();

class ServerImagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Sets plantRect and the plant path (in the scratch folder).
    void UsePlant(const RECT& rect, const char* fileName, bool usePlantImages);
    std::string ScratchPath(const char* name) const;
    std::string ImagePath() const;

    std::vector<COLORREF> ImagePixels() const;
    std::vector<COLORREF> MaskPixels() const;
    int ImageWidth() const { return BitmapSize(vg::server.imageBitmap).cx; }
    int ImageHeight() const { return BitmapSize(vg::server.imageBitmap).cy; }

    static std::string scratch_;
    static HMODULE serverModule_;
};

}  // namespace vgtest
