// A memory context with a 32-bit bitmap of a given size, for pixel checks;
// everything it made is deleted with it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host_testing/gdi.h"

namespace host_gdi_test {

class MemoryCanvas {
public:
    MemoryCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~MemoryCanvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // One character per pixel of a row: '#' for `ink`, '.' for anything else.
    std::string Row(int y, int x0, int x1, COLORREF ink) const {
        std::string s;
        for (int x = x0; x < x1; ++x) s += At(x, y) == ink ? '#' : '.';
        return s;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// A test that ends with as many live drawing objects of each kind as it began with.
class LeakCheckedTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(host_testing::DescribeGdiChange(before_, host_testing::CountGdiObjects()), "no change");
    }
    host_testing::GdiCounts before_ = host_testing::CountGdiObjects();
};

}  // namespace host_gdi_test
