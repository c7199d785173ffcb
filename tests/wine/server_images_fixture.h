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

std::vector<uint8_t> FileBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Every pixel distinct and none black.
inline COLORREF Distinct(int x, int y) { return RGB(20 + 7 * x, 20 + 11 * y, 200 - x - y); }

// Each destination pixel is one of the source pixels it covers: rows and
// columns dropped or repeated, never blended.
void ExpectNearestCopy(const std::vector<COLORREF>& src, int sw, int sh,
                       const std::vector<COLORREF>& dst, int dw, int dh);
// The mask is white exactly where the image is black, black elsewhere.
void ExpectMaskOfImage(const std::vector<COLORREF>& image, const std::vector<COLORREF>& mask);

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

    std::string folder_;  // this test's own, in the scratch folder
    static std::string scratch_;
    static HMODULE serverModule_;
};

}  // namespace vgtest
