#include "device_kind.h"

namespace {

constexpr BYTE kMajorComputer = 1;
constexpr BYTE kMajorPeripheral = 5;
constexpr BYTE kMajorImaging = 6;
constexpr DWORD kOtherClass = 9;

// By major class 0 to 6; the majors above share the "other" class.
constexpr DeviceKind kByMajor[] = {{0, 0}, {3, 3}, {1, 1}, {4, 4}, {5, 5}, {6, 6}, {7, 9}};

struct MinorOverride {
    BYTE major;
    BYTE minor_bits;  // the whole minor class for computers, a bit of it for imaging
    bool whole_minor;
    DeviceKind kind;  // a device_class of 0xFF keeps the class
};
constexpr DWORD kKeepClass = 0xFF;

// In order: a later match wins.
constexpr MinorOverride kOverrides[] = {
    {kMajorComputer, 4, true, {2, 11}},            // handheld
    {kMajorComputer, 5, true, {2, 12}},            // palm-sized
    {kMajorImaging, 4, false, {kKeepClass, 13}},   // display
    {kMajorImaging, 8, false, {kKeepClass, 14}},   // camera
    {kMajorImaging, 16, false, {kKeepClass, 15}},  // scanner
    {kMajorImaging, 32, false, {8, 9}},            // printer
};

constexpr WORD kRendering = 2;
constexpr WORD kObjectTransfer = 8;
constexpr WORD kRenderingAndObjectTransfer = 10;

}  // namespace

ClassOfDeviceFields SplitClassOfDevice(DWORD class_of_device) {
    return {static_cast<WORD>((class_of_device >> 17) & 0x7F), static_cast<BYTE>((class_of_device >> 8) & 0x1F),
            static_cast<BYTE>((class_of_device >> 2) & 0x3F)};
}

DeviceKind KindOfDevice(WORD service_class, BYTE major, BYTE minor) {
    DeviceKind kind{};
    if (major < sizeof(kByMajor) / sizeof(kByMajor[0])) {
        kind = kByMajor[major];
    } else {
        kind = {kOtherClass, service_class == kRenderingAndObjectTransfer ? 9u : 10u};
    }
    for (const MinorOverride& rule : kOverrides) {
        if (rule.major != major) continue;
        bool match = rule.whole_minor ? minor == rule.minor_bits : (minor & rule.minor_bits) != 0;
        if (!match) continue;
        if (rule.kind.device_class != kKeepClass) kind.device_class = rule.kind.device_class;
        kind.icon_index = rule.kind.icon_index;
    }
    if (major == kMajorPeripheral && (service_class & (kRendering | kObjectTransfer)) != 0) kind.icon_index = 9;
    return kind;
}
