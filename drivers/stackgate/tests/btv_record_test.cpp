// The Btv record and the frame constants, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "btv_message.h"
#include "hgw_protocol.h"

namespace {

using Bytes = std::vector<BYTE>;

// A message whose every field has a value of its own, so that a field at a
// wrong offset shows.
void Fill(BtvMessage& m) {
    // Multi-byte values count up from their lowest byte: 0x04030201 lies in memory as 01 02 03 04,
    // so a swapped byte order shows as well as a wrong offset. Golden repeats these values by
    // hand, so a change here must be made there too.
    m.m_bFlag = 0xF1;
    m.m_dwType = 0x04030201;
    for (int i = 0; i < 36; ++i) m.m_abReserved[i] = static_cast<BYTE>(0x40 + i);
    m.m_bReserved1 = 0xE1;
    // The DCB is filled as raw bytes, 0xA0 to 0xBB, because the record carries its 28-byte image
    // and Golden compares it byte by byte.
    BYTE* dcb = reinterpret_cast<BYTE*>(&m.m_Settings);
    for (int i = 0; i < 28; ++i) dcb[i] = static_cast<BYTE>(0xA0 + i);
    m.m_dwValue = 0x14131211;
    // Each line is 0 or 1 here, so alternating them makes an exchange of two neighbours show.
    for (int i = 0; i < 6; ++i) m.m_abLines[i] = static_cast<BYTE>(i & 1);
    m.m_bReserved2 = 0xE2;
    m.m_dwStatus = 0x24232221;
    m.m_dwAux = 0x34333231;
}

// Builds the expected record without BtvMessage or BtvRecord, so a wrong struct layout cannot
// cancel itself out on both sides. The header parts add up to 1+4+36+1+28+4+6+1+4+4+4 = 93 bytes,
// and the payload follows directly.
Bytes Golden(const Bytes& payload) {
    Bytes b;
    b.push_back(0xF1);                                                      // 0 flag
    for (BYTE v : {0x01, 0x02, 0x03, 0x04}) b.push_back(v);                 // 1 type, LSB first
    for (int i = 0; i < 36; ++i) b.push_back(static_cast<BYTE>(0x40 + i));  // 5 reserved block
    b.push_back(0xE1);                                                      // 41 reserved byte
    for (int i = 0; i < 28; ++i) b.push_back(static_cast<BYTE>(0xA0 + i));  // 42 DCB
    for (BYTE v : {0x11, 0x12, 0x13, 0x14}) b.push_back(v);                 // 70 value
    for (BYTE v : {0, 1, 0, 1, 0, 1}) b.push_back(v);                       // 74 DTR DSR RTS CTS RI DCD
    b.push_back(0xE2);                                                      // 80 reserved byte
    for (BYTE v : {0x21, 0x22, 0x23, 0x24}) b.push_back(v);                 // 81 status
    DWORD n = static_cast<DWORD>(payload.size());
    // The length comes from the payload and not from Fill: five bytes give 05 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(n >> (8 * i)));  // 85 length
    for (BYTE v : {0x31, 0x32, 0x33, 0x34}) b.push_back(v);                    // 89 aux
    b.insert(b.end(), payload.begin(), payload.end());                         // 93 payload
    return b;
}

TEST(StackgateBtvRecord, StoreWritesEveryFieldAtItsOffset) {
    // The two records are 93 and 98 bytes long. The closing 0x00 of the second payload has to be
    // stored like the other bytes, so the copy must go by length.
    for (const Bytes& payload : {Bytes{}, Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x00}}) {
        SCOPED_TRACE(payload.size());
        BtvMessage m;
        Fill(m);
        // The empty case skips SetPayload, so it covers a message that never had a payload.
        if (!payload.empty()) {
            ASSERT_EQ(m.SetPayload(payload.data(), static_cast<DWORD>(payload.size())), 0);
        }
        m.m_dwType = 0x04030201;  // SetPayload made it BTV_DATA
        // The buffer is longer than either record, and 0xCC occurs in neither of them, so an
        // untouched byte can be told from a written one.
        Bytes buffer(200, 0xCC);
        DWORD size = 0;
        ASSERT_EQ(m.Serialize(BTV_STORE, buffer.data(), static_cast<DWORD>(buffer.size()), &size), 0);
        Bytes expected = Golden(payload);
        EXPECT_EQ(size, expected.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), expected);
        EXPECT_EQ(buffer[size], 0xCC) << "nothing beyond the record";
    }
}

TEST(StackgateBtvRecord, LoadReadsEveryFieldFromItsOffset) {
    Bytes record = Golden({7, 8, 9});
    record.resize(record.size() + 10, 0x55);  // a caller's spare bytes are not read as payload
    BtvMessage m;
    DWORD size = 0;
    ASSERT_EQ(m.Serialize(BTV_LOAD, record.data(), static_cast<DWORD>(record.size()), &size), 0);
    // 93 header bytes and 3 payload bytes: the size is that of the record, not of the 106-byte
    // input.
    EXPECT_EQ(size, 96u);
    BtvMessage expected;
    Fill(expected);
    EXPECT_EQ(m.m_bFlag, expected.m_bFlag);
    EXPECT_EQ(m.m_dwType, expected.m_dwType);
    EXPECT_EQ(0, memcmp(m.m_abReserved, expected.m_abReserved, 36));
    EXPECT_EQ(m.m_bReserved1, expected.m_bReserved1);
    EXPECT_EQ(0, memcmp(&m.m_Settings, &expected.m_Settings, sizeof(DCB)));
    EXPECT_EQ(m.m_dwValue, expected.m_dwValue);
    EXPECT_EQ(0, memcmp(m.m_abLines, expected.m_abLines, 6));
    EXPECT_EQ(m.m_bReserved2, expected.m_bReserved2);
    EXPECT_EQ(m.m_dwStatus, expected.m_dwStatus);
    EXPECT_EQ(m.m_dwAux, expected.m_dwAux);
    ASSERT_EQ(m.m_cbPayload, 3u);
    EXPECT_EQ(Bytes(m.m_pbPayload, m.m_pbPayload + 3), (Bytes{7, 8, 9}));
}

TEST(StackgateBtvRecord, RefusesBuffersThatDoNotHoldTheRecord) {
    BtvMessage m;
    // Starts at a value other than 0, so the check below proves that a refusal writes the size.
    DWORD size = 99;
    EXPECT_EQ(m.Serialize(BTV_STORE, nullptr, 100, &size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m.Serialize(BTV_LOAD, nullptr, 100, &size), -1);

    // Store: the header does not fit, or the payload does not.
    BYTE payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(m.SetPayload(payload, 10), 0);
    // With ten payload bytes the record needs 103. The sizes tried are 92, one short of the
    // header, and 102, one short of the whole.
    Bytes out(102, 0xCC);
    EXPECT_EQ(m.Serialize(BTV_STORE, out.data(), 92, &size), -1);
    EXPECT_EQ(m.Serialize(BTV_STORE, out.data(), 102, &size), -1);
    // Both refused stores used this buffer, so one comparison covers them: the size must be
    // checked before the header goes out, or the 102-byte attempt would leave 93 bytes behind.
    EXPECT_EQ(out, Bytes(102, 0xCC)) << "nothing written";

    // Load: a short header, or a length that claims more than the input holds.
    struct Case {
        const char* name;
        DWORD cbInput;
        DWORD length;
    };
    // An input of 100 bytes has 7 left after the header, so a length of 8 is one too many. With
    // 0xFFFFFFFF the 32-bit sum 93 + length wraps to 92, which is below 100, so comparing that sum
    // with the input size would let it pass.
    constexpr Case kCases[] = {
        {"header cut", 92, 0},
        {"length beyond input", 100, 8},
        {"length wraps", 100, 0xFFFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes in(c.cbInput + 16, 0);  // the bytes past cbInput are not the caller's
        HgwStore32(in.data() + offsetof(BtvRecord, length), c.length);
        // A valid type leaves the size as the only ground for refusal.
        HgwStore32(in.data() + offsetof(BtvRecord, type), BTV_DATA);
        BtvMessage loaded;
        // Gives the message a payload to lose, so the checks after the refused load can see that
        // the old one is still there.
        loaded.SetPayload(payload, 4);
        EXPECT_EQ(loaded.Serialize(BTV_LOAD, in.data(), c.cbInput, &size), -1);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(loaded.m_cbPayload, 4u) << "a refused load changes nothing";
        EXPECT_EQ(loaded.m_pbPayload[3], 4);
    }
}

TEST(StackgateBtvRecord, SetPayloadCopiesAndMarksData) {
    BtvMessage m;
    // Starts from another type so that the change to BTV_DATA is visible.
    m.m_dwType = BTV_MODEM_LINES;
    BYTE data[3] = {9, 8, 7};
    ASSERT_EQ(m.SetPayload(data, 3), 0);
    // Changing the source after the call tells a copy from a kept pointer.
    data[0] = 0;
    EXPECT_EQ(m.m_dwType, static_cast<DWORD>(BTV_DATA));
    ASSERT_EQ(m.m_cbPayload, 3u);
    EXPECT_EQ(m.m_pbPayload[0], 9) << "a copy";
    // A null pointer with a length is refused, yet the payload held before is dropped. This
    // differs from a refused load, which keeps it.
    EXPECT_EQ(m.SetPayload(nullptr, 3), -1);
    EXPECT_EQ(m.m_pbPayload, nullptr);
    EXPECT_EQ(m.m_cbPayload, 0u);
    EXPECT_EQ(m.SetPayload(data, 0), 0);
    EXPECT_EQ(m.m_pbPayload, nullptr);
    EXPECT_EQ(m.RecordSize(), static_cast<DWORD>(BTV_RECORD_HEADER_BYTES));
}

TEST(StackgateProtocol, ControlCodesFollowTheControlCodeLayout) {
    struct Code {
        DWORD code;
        DWORD function;
        DWORD value;
    };
    // Each code is checked against a literal and against its parts. For function 0x801: 0x80000000
    // | 0xC000 | 0x2004 gives 0x8000E004.
    constexpr Code kCodes[] = {
        {IOCTL_HGW_BTV, 0x800, 0x8000E000},        {IOCTL_HGW_RFC, 0x801, 0x8000E004},
        {IOCTL_HGW_L2C, 0x802, 0x8000E008},        {IOCTL_HGW_HCI, 0x803, 0x8000E00C},
        {IOCTL_HGW_SDP_CLIENT, 0x804, 0x8000E010}, {IOCTL_HGW_SDP_SERVER, 0x805, 0x8000E014},
        {IOCTL_HGW_SCO_PCM, 0x806, 0x8000E018},
    };
    for (const Code& c : kCodes) {
        EXPECT_EQ(c.code, c.value);
        EXPECT_EQ(c.code, (0x8000u << 16) | (3u << 14) | (c.function << 2) | METHOD_BUFFERED);
    }
}

TEST(StackgateProtocol, DeviceAddressIsLapUapNapLittleEndian) {
    BYTE b[6] = {};
    // The LAP takes bytes 0 to 2, the UAP byte 3 and the NAP bytes 4 and 5, each low byte first.
    HgwStoreAddress(b, 0x012345, 0x5B, 0x0002);
    EXPECT_EQ(Bytes(b, b + 6), (Bytes{0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}));
    DWORD lap = 0;
    BYTE uap = 0;
    WORD nap = 0;
    HgwLoadAddress(b, &lap, &uap, &nap);
    EXPECT_EQ(lap, 0x012345u);
    EXPECT_EQ(uap, 0x5B);
    EXPECT_EQ(nap, 0x0002);
}

}  // namespace
