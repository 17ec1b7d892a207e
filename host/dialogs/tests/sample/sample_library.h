// A test fixture holding the resource-only library "DialogSampleRes.dll"
// loaded for each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

class DialogSampleLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = LoadLibraryW(u"\\Windows\\DialogSampleRes.dll");
        ASSERT_NE(library_, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(library_); }
    HINSTANCE library_ = nullptr;
};
