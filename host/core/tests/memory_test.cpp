// Local memory and system time.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(HostCoreMemory, LptrIsZeroFilledAndSized) {
    auto* p = static_cast<BYTE*>(LocalAlloc(LPTR, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(LocalSize(p), 100u);
    // Marks the last byte of the old block, to show that growing it copies the whole content. Byte
    // 150 lies in the added part, which LMEM_ZEROINIT must clear.
    p[99] = 0x5A;
    p = static_cast<BYTE*>(LocalReAlloc(p, 200, LMEM_ZEROINIT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[99], 0x5A);
    EXPECT_EQ(p[150], 0);
    // LocalFree returns null on success and gives back the handle on failure.
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(HostCoreTime, SystemTimeAndFileTimeRoundTrip) {
    // SYSTEMTIME puts the day of the week before the day, so {2000, 2, 2, 29, ...} is Tuesday the
    // 29th.
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        // A FILETIME carries no weekday, so this one was worked out from the date and not copied
        // from the input.
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    // The largest FILETIME still converts (its year is past SystemTimeToFileTime's range).
    FILETIME last{0xFFFFFFFF, 0x7FFFFFFF};
    // Zeroed first, so the fields checked below must come from the conversion.
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
    EXPECT_EQ(st.wYear, 30828);
    EXPECT_EQ(st.wMonth, 9);
    EXPECT_EQ(st.wDay, 14);
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(st.wHour, 2);
    EXPECT_EQ(st.wMinute, 48);
    EXPECT_EQ(st.wSecond, 5);
    EXPECT_EQ(st.wMilliseconds, 477);
    // 2001 is not a leap year, so February 29 must be refused.
    SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    // Clears the thread's last error, so the code checked below comes from the failed call.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
