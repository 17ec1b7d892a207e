// Fuzz target: a peer's SDP record, as bytes, read for the service classes
// it offers and the RFCOMM channel it names; address texts as the picker
// reads a preselection. Nothing may crash, and a channel is 0 or 1-30.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device_list.h"
#include "parlex.h"
#include "sarchive.h"
#include "service_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    std::vector<BYTE> bytes(data, data + size);
    SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
    CSdpService record;
    if (record.Serialize(in) == 0) {
        BYTE channel = quorl::RfcommChannelOf(record);
        if (channel > 30) abort();
        (void)quorl::RecordHasClass(record, 0x1105);
    }
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 32; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (auto address = quorl::ParseAddressText(text)) {
        std::u16string again = quorl::FormatAddressText(*address);
        if (quorl::ParseAddressText(again) != address) abort();
    }
    return 0;
}
