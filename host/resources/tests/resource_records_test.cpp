// Icon groups and the menu-bar resource, as the host's services read them.
#include <gtest/gtest.h>
#include <windows.h>

#include "resources/resource_records.h"
#include "sample_ids.h"

using namespace host::resources;

namespace {

TEST(HostResourcesRecords, ChoosesTheIconImageForASize) {
    // The last number of each image is its id. Ids 1 and 2 have the same size but differ in colour
    // depth, 4 against 32 bits.
    std::vector<GroupImage> images = {
        {16, 16, 16, 1, 4, 0, 1}, {16, 16, 0, 1, 32, 0, 2}, {32, 32, 0, 1, 32, 0, 3}, {48, 48, 0, 1, 8, 0, 4}};
    // An exact size wins, and of two equal sizes the deeper one (id 2). Otherwise the next larger
    // image is taken: 20 gives 32x32, 40 gives 48x48. When none is large enough, as for 64, the
    // largest is used.
    struct Case {
        int cx, cy;
        WORD id;
    } cases[] = {{16, 16, 2}, {20, 20, 3}, {32, 32, 3}, {40, 40, 4}, {64, 64, 4}, {8, 8, 2}};
    for (const auto& c : cases) EXPECT_EQ(ChooseImage(images, c.cx, c.cy)->id, c.id) << c.cx;
    EXPECT_EQ(ChooseImage({}, 16, 16), nullptr);
}

TEST(HostResourcesRecords, FindsTheImageOfACompiledGroup) {
    HMODULE module = LoadLibraryW(u"ResSample.dll");
    ASSERT_NE(module, nullptr);
    // The casts give both elements one type, which the braced list needs. The name is in lower
    // case to show that case does not matter.
    for (LPCWSTR group : {static_cast<LPCWSTR>(MAKEINTRESOURCEW(IDI_APP)), static_cast<LPCWSTR>(u"idi_card1")}) {
        Found image = FindIconImage(module, group, 16, 16);
        ASSERT_NE(image.entry, nullptr) << image.error;
        ASSERT_GE(image.entry->data.size(), 40u);
        EXPECT_EQ(image.entry->data[0], 40);  // BITMAPINFOHEADER
    }
    EXPECT_EQ(FindIconImage(module, u"IDI_NONE", 16, 16).error, static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    FreeLibrary(module);
}

TEST(HostResourcesRecords, ReadsTheMenuBarResource) {
    HMODULE module = LoadLibraryW(u"ResSample.dll");
    ASSERT_NE(module, nullptr);
    Found found = FindInModule(module, RT_RCDATA, MAKEINTRESOURCEW(IDR_MENUBAR));
    ASSERT_NE(found.entry, nullptr);
    auto bar = ReadMenuBar(found.entry->data.data(), found.entry->data.size());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->menu_id, static_cast<UINT>(IDR_MAIN));
    ASSERT_EQ(bar->buttons.size(), 2u);
    // Stored as the word 0xFFFE and read as signed.
    EXPECT_EQ(bar->buttons[0].image, -2);
    EXPECT_EQ(bar->buttons[0].command, static_cast<UINT>(IDM_MB_NEW));
    EXPECT_EQ(bar->buttons[0].state, 4);
    EXPECT_EQ(bar->buttons[0].style, 0x10);
    EXPECT_EQ(bar->buttons[0].string_id, static_cast<UINT>(IDS_ONE));
    // Unlike the image, this word stays unsigned, so "no menu" is 0xFFFF and not -1.
    EXPECT_EQ(bar->buttons[0].submenu, 0xFFFFu);
    EXPECT_EQ(bar->buttons[1].submenu, 0u);
    // Shorter than its count says.
    EXPECT_FALSE(ReadMenuBar(found.entry->data.data(), found.entry->data.size() - 2));
    FreeLibrary(module);
}

TEST(HostResourcesRecords, RefusesShortIconGroups) {
    // The count, the third word, promises two images but no entry follows. The second call cuts
    // into the header itself.
    const uint8_t header_only[] = {0, 0, 1, 0, 2, 0};
    EXPECT_FALSE(ReadIconGroup(header_only, sizeof(header_only)));
    EXPECT_FALSE(ReadIconGroup(header_only, 4));
    // A count of zero is valid: the result is an empty list, not a failure.
    const uint8_t empty_group[] = {0, 0, 1, 0, 0, 0};
    auto none = ReadIconGroup(empty_group, sizeof(empty_group));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

}  // namespace
