// Address texts and the class-of-device mapping of found devices.
#include <gtest/gtest.h>

#include <string>

#include "device_address.h"
#include "device_kind.h"
#include "peerview_ids.h"

namespace {

TEST(PeerviewDiscoveryCodes, AnAddressFormatsMostSignificantFirstAndParsesBack) {
    BD_ADDR address{0x030405, 2, 1};
    WCHAR text[kAddressTextChars];
    FormatAddress(address, text);
    EXPECT_EQ(std::u16string(text), u"00.01.02.03.04.05");
    BD_ADDR back{};
    ParseAddressText(&back, text);
    EXPECT_EQ(back.LAP, 0x030405u);
    EXPECT_EQ(back.UAP, 2);
    EXPECT_EQ(back.NAP, 1);
}

TEST(PeerviewDiscoveryCodes, ParsingReadsByPositionAndCountsOddCharactersAsZero) {
    struct Case {
        const char16_t* text;
        DWORD lap;
        BYTE uap;
        WORD nap;
    };
    const Case cases[] = {
        {u"AB.CD.EF.12.34.56", 0x123456, 0xEF, 0xABCD},  // upper case
        {u"0g.01-02x03.04.05", 0x030405, 0x02, 0x0001},  // separators skipped, g counts as 0
        {u"00.01.02", 0, 0x02, 0x0001},                  // ends early: the rest is 0
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        BD_ADDR address{0xFFFFFF, 0xFF, 0xFFFF};
        ParseAddressText(&address, c.text);
        EXPECT_EQ(address.LAP, c.lap)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
        EXPECT_EQ(address.UAP, c.uap);
        EXPECT_EQ(address.NAP, c.nap);
    }
}

TEST(PeerviewDiscoveryCodes, TheClassOfDeviceGivesTheTypeAndIcon) {
    struct Case {
        WORD service;
        BYTE major;
        BYTE minor;
        DWORD device_class;
        DWORD icon;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},    // miscellaneous
        {0, 1, 3, 3, 3},    // computer
        {0, 1, 4, 2, 11},   // handheld
        {0, 1, 5, 2, 12},   // palm-sized
        {0, 2, 1, 1, 1},    // phone
        {0, 3, 0, 4, 4},    // access point
        {0, 4, 1, 5, 5},    // audio
        {0, 5, 0, 6, 6},    // peripheral
        {2, 5, 0, 6, 9},    // peripheral that renders
        {8, 5, 0, 6, 9},    // peripheral with object transfer
        {0, 6, 8, 7, 14},   // camera
        {0, 6, 32, 8, 9},   // printer
        {0, 6, 40, 8, 9},   // printer with a camera: the printer wins
        {0, 6, 20, 7, 15},  // display and scanner: the scanner wins
        {0, 6, 0, 7, 9},    // imaging without a kind
        {10, 7, 0, 9, 9},   // wearable rendering and transferring objects
        {2, 31, 0, 9, 10},  // uncategorised
    };
    for (const Case& c : cases) {
        DeviceKind kind = KindOfDevice(c.service, c.major, c.minor);
        EXPECT_EQ(kind.device_class, c.device_class) << int(c.major) << "/" << int(c.minor);
        EXPECT_EQ(kind.icon_index, c.icon) << int(c.major) << "/" << int(c.minor);
    }
}

TEST(PeerviewDiscoveryCodes, TheClassOfDeviceSplitsIntoServiceMajorAndMinor) {
    ClassOfDeviceFields fields = SplitClassOfDevice(0x5A0210);  // phone, object transfer and more
    EXPECT_EQ(fields.major, 2);
    EXPECT_EQ(fields.minor, 4);
    EXPECT_EQ(fields.service_class, 0x2D);
}

// A device of each kind, by the Class of Device it announces, is shown with
// the icon drawn for that kind (the icons are named for what they show).
TEST(PeerviewDiscoveryCodes, EachKindOfDeviceGetsTheIconOfItsKind) {
    struct Case {
        const char* kind;
        DWORD class_of_device;
        int icon;
    };
    const Case cases[] = {
        {"unclassified gadget", 0x000000, IDI_DEVICE_MISCELLANEOUS},
        {"mobile phone", 0x5A020C, IDI_DEVICE_PHONE},
        {"desktop computer", 0x120104, IDI_DEVICE_COMPUTER},
        {"laptop computer", 0x12010C, IDI_DEVICE_COMPUTER},
        {"network access point", 0x020300, IDI_DEVICE_ACCESS_POINT},
        {"headset", 0x200404, IDI_DEVICE_AUDIO},
        {"keyboard", 0x002540, IDI_DEVICE_PERIPHERAL},
        {"printer", 0x040680, IDI_DEVICE_PRINTER},
        {"wearable", 0x000704, IDI_DEVICE_OTHER},
        {"handheld PC", 0x100110, IDI_DEVICE_HANDHELD},
        {"PDA", 0x100114, IDI_DEVICE_PALM_SIZED},
        {"display", 0x080610, IDI_DEVICE_DISPLAY},
        {"camera", 0x080620, IDI_DEVICE_CAMERA},
        {"scanner", 0x080640, IDI_DEVICE_SCANNER},
    };
    for (const Case& c : cases) {
        ClassOfDeviceFields fields = SplitClassOfDevice(c.class_of_device);
        DeviceKind kind = KindOfDevice(fields.service_class, fields.major, fields.minor);
        EXPECT_EQ(IDI_DEVICE_FIRST + static_cast<int>(kind.icon_index), c.icon) << c.kind;
    }
}

}  // namespace
