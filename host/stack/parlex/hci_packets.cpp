// The four HCI packet kinds and their factories.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive_io.h"
#include "parlex_hci.h"
#include "utf8.h"

PARLEX_DEFINE_NAME(CHciBase)
PARLEX_DEFINE_NAME(CHciParameterPacket)
PARLEX_DEFINE_NAME(CHciCommand)
PARLEX_DEFINE_NAME(CHciEvent)
PARLEX_DEFINE_NAME(CHciAcl)
PARLEX_DEFINE_NAME(CHciSco)

// ---- Typed classes from the tables ---------------------------------------------

#define PARLEX_HCI_DEFINE_COMMAND(Class, OpCode, Length) \
    Class::Class() : CHciCommand(OpCode, Length) {}      \
    PARLEX_DEFINE_NAME(Class)
PARLEX_HCI_COMMANDS(PARLEX_HCI_DEFINE_COMMAND)
#undef PARLEX_HCI_DEFINE_COMMAND

#define PARLEX_HCI_DEFINE_EVENT(Class, Code, Length) \
    Class::Class() : CHciEvent(Code, Length) {}      \
    PARLEX_DEFINE_NAME(Class)
PARLEX_HCI_EVENTS(PARLEX_HCI_DEFINE_EVENT)
#undef PARLEX_HCI_DEFINE_EVENT

namespace {

// One row of a lookup table: a packet code and the function that builds the class for it.
template <typename Base>
struct Factory {
    WORD code;
    Base* (*create)();
};

// Allocation failure comes back as null, not as an exception, because callers report errors by
// return value.
template <typename Class, typename Base>
Base* New() {
    return new (std::nothrow) Class;
}

// Length is dropped here, since the class's own constructor already passes it to the base.
#define PARLEX_HCI_COMMAND_ROW(Class, OpCode, Length) {OpCode, &New<Class, CHciCommand>},
constexpr Factory<CHciCommand> kCommands[] = {PARLEX_HCI_COMMANDS(PARLEX_HCI_COMMAND_ROW)};
#undef PARLEX_HCI_COMMAND_ROW

#define PARLEX_HCI_EVENT_ROW(Class, Code, Length) {Code, &New<Class, CHciEvent>},
constexpr Factory<CHciEvent> kEvents[] = {PARLEX_HCI_EVENTS(PARLEX_HCI_EVENT_ROW)};
#undef PARLEX_HCI_EVENT_ROW

// A linear search in which the first matching row wins. Null means either that no row has the code
// or that the allocation failed; both callers then try the generic class.
template <typename Base, size_t N>
Base* CreateFor(const Factory<Base> (&table)[N], WORD code) {
    for (const auto& row : table)
        if (row.code == code) return row.create();
    return nullptr;
}

}  // namespace

// ---- CHciBase ------------------------------------------------------------------

CHciBase* CHciBase::Clone() const {
    // The largest packet: an ACL header and 65535 bytes.
    std::vector<BYTE> bytes(4 + 0xFFFF);
    // The copy is made by storing this packet and loading it back. Serialize is not const because
    // the same body also loads, so the cast is needed even for a store.
    SArchive out(bytes.data(), ARC_MODE_STORE, static_cast<DWORD>(bytes.size()));
    if (const_cast<CHciBase*>(this)->Serialize(out) != 0) return nullptr;
    // The load is bounded by the stored length, not by the size of the buffer.
    SArchive in(bytes.data(), ARC_MODE_LOAD, out.GetLength());
    CHciBase* pCopy = nullptr;
    DWORD result = 0;
    // For commands and events the class depends on the code in the bytes, so their factories build
    // and load the copy. ACL and SCO have one class each and are created empty, then loaded below.
    switch (GetPacketKind()) {
        case HCI_PACKET_COMMAND: {
            CHciCommand* p = nullptr;
            result = CHciCommand::CreateCommandFromArchive(in, &p);
            pCopy = p;
            break;
        }
        case HCI_PACKET_EVENT: {
            CHciEvent* p = nullptr;
            result = CHciEvent::CreateEventFromArchive(in, &p);
            pCopy = p;
            break;
        }
        case HCI_PACKET_ACL:
            pCopy = new (std::nothrow) CHciAcl;
            break;
        case HCI_PACKET_SCO:
            pCopy = new (std::nothrow) CHciSco;
            break;
    }
    // The factories have already consumed the archive for commands and events, so only ACL and SCO
    // load here. The comparison needs the command and event kinds to be numbered below
    // HCI_PACKET_ACL.
    if (pCopy != nullptr && result == 0 && GetPacketKind() >= HCI_PACKET_ACL) result = pCopy->Serialize(in);
    if (result != 0) {
        // A failing factory leaves its pointer null, so this frees only an ACL or SCO copy whose
        // load failed.
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

// ---- Parameters ----------------------------------------------------------------

CHciParameterPacket::CHciParameterPacket(DWORD cbParameters)
    : m_cbParameters(static_cast<BYTE>(std::min<DWORD>(cbParameters, HCI_MAX_PARAMETERS))), m_abParameters{} {}

// Replaces the whole block and zeroes what lies past the new length. A null pointer with length 0
// is the way to empty a packet; a refused call changes nothing.
BOOL CHciParameterPacket::SetParameters(const BYTE* pbParameters, DWORD cbParameters) {
    if (cbParameters > HCI_MAX_PARAMETERS || (pbParameters == nullptr && cbParameters != 0)) return FALSE;
    memset(m_abParameters, 0, sizeof(m_abParameters));
    if (cbParameters != 0) memcpy(m_abParameters, pbParameters, cbParameters);
    m_cbParameters = static_cast<BYTE>(cbParameters);
    return TRUE;
}

// An offset past the end reads as 0, so the word, dword and address getters give zero bytes for
// whatever a short packet lacks.
BYTE CHciParameterPacket::GetParameterByte(DWORD dwOffset) const {
    return dwOffset < m_cbParameters ? m_abParameters[dwOffset] : 0;
}

WORD CHciParameterPacket::GetParameterWord(DWORD dwOffset) const {
    return static_cast<WORD>(GetParameterDword(dwOffset, 2));
}

// Builds the value from the lowest byte up: bytes 34 12 with cb = 2 give 0x1234. More than four
// bytes would not fit, so a larger cb is cut to 4.
DWORD CHciParameterPacket::GetParameterDword(DWORD dwOffset, DWORD cb) const {
    DWORD value = 0;
    for (DWORD i = 0; i < cb && i < 4; ++i) value |= static_cast<DWORD>(GetParameterByte(dwOffset + i)) << (8 * i);
    return value;
}

// Writing past the current end lengthens the packet: offset 5 in a 2-byte packet makes it 6 bytes
// long, and the skipped bytes are zero because SetParameters clears the tail. The length never
// shrinks here, and an offset beyond the maximum is ignored.
void CHciParameterPacket::SetParameterByte(DWORD dwOffset, BYTE bValue) {
    if (dwOffset >= HCI_MAX_PARAMETERS) return;
    m_abParameters[dwOffset] = bValue;
    if (dwOffset >= m_cbParameters) m_cbParameters = static_cast<BYTE>(dwOffset + 1);
}

void CHciParameterPacket::SetParameterWord(DWORD dwOffset, WORD wValue) { SetParameterDword(dwOffset, wValue, 2); }

// The mirror of GetParameterDword: 0x1234 with cb = 2 is stored as 34 12.
void CHciParameterPacket::SetParameterDword(DWORD dwOffset, DWORD dwValue, DWORD cb) {
    for (DWORD i = 0; i < cb && i < 4; ++i) SetParameterByte(dwOffset + i, static_cast<BYTE>(dwValue >> (8 * i)));
}

CBdAddress CHciParameterPacket::GetParameterAddress(DWORD dwOffset) const {
    BYTE ab[BD_ADDR_BYTES];
    for (DWORD i = 0; i < BD_ADDR_BYTES; ++i) ab[i] = GetParameterByte(dwOffset + i);
    CBdAddress address;
    address.SetBytes(ab);
    return address;
}

void CHciParameterPacket::SetParameterAddress(DWORD dwOffset, const CBdAddress& address) {
    BYTE ab[BD_ADDR_BYTES];
    address.GetBytes(ab);
    SetParameterBytes(dwOffset, ab, BD_ADDR_BYTES);
}

// A null pb writes cb zero bytes, which still extends the packet over the field.
void CHciParameterPacket::SetParameterBytes(DWORD dwOffset, const BYTE* pb, DWORD cb) {
    for (DWORD i = 0; i < cb; ++i) SetParameterByte(dwOffset + i, pb != nullptr ? pb[i] : 0);
}

// Only bytes the packet holds are converted: with 10 parameters, offset 6 and a 248-byte field
// give 4 bytes, and an offset at the end gives empty text.
DWORD CHciParameterPacket::GetParameterText(DWORD dwOffset, DWORD cbField, LPWSTR pszText, DWORD cchText) const {
    DWORD cbAvailable = dwOffset < m_cbParameters ? std::min<DWORD>(cbField, m_cbParameters - dwOffset) : 0;
    return parlex::CopyText(parlex::Utf8ToWide(m_abParameters + dwOffset, cbAvailable), pszText, cchText);
}

// A null pszText is treated as empty text and so clears the field.
void CHciParameterPacket::SetParameterText(DWORD dwOffset, DWORD cbField, LPCWSTR pszText) {
    std::string text = pszText != nullptr ? parlex::WideToUtf8(pszText, wcslen(pszText)) : std::string();
    // Cut at a character boundary so the field stays valid UTF-8.
    size_t cb = std::min<size_t>(text.size(), cbField);
    while (cb > 0 && cb < text.size() && (static_cast<BYTE>(text[cb]) & 0xC0) == 0x80) --cb;
    // Writes the whole field, so nothing of a longer earlier text remains. With cbField 4 and text
    // bytes 61 62 63 C3 A9, the cut moves back from 4 to 3 and the fourth byte becomes 0. Text
    // that fills the field exactly has no terminating zero.
    for (DWORD i = 0; i < cbField; ++i) SetParameterByte(dwOffset + i, i < cb ? static_cast<BYTE>(text[i]) : 0);
}

// Takes over pPacket on failure and deletes it, so a caller can return the error at once. Null is
// reported as out of memory, which lets callers pass a factory's result unchecked.
DWORD CHciParameterPacket::ReadParametersInto(SArchive& ar, CHciParameterPacket* pPacket) {
    if (pPacket == nullptr) return PARLEX_ERR_NO_MEMORY;
    DWORD result = pPacket->SerializeParameters(ar);
    if (result != 0) delete pPacket;
    return result;
}

// One length byte, then that many parameter bytes. A load works on locals and calls SetParameters
// last, so a truncated archive leaves the old length and block in place.
DWORD CHciParameterPacket::SerializeParameters(SArchive& ar) {
    BYTE cb = m_cbParameters;
    PARLEX_TRY(parlex::Byte(ar, cb));
    BYTE ab[HCI_MAX_PARAMETERS] = {};
    if (ar.IsStoring()) memcpy(ab, m_abParameters, cb);
    PARLEX_TRY(parlex::Bytes(ar, ab, cb));
    if (!ar.IsStoring()) SetParameters(ab, cb);
    return 0;
}

// ---- Commands and events -------------------------------------------------------

CHciCommand::CHciCommand() : CHciParameterPacket(0) {}

// A typed class passes its table length, so a fresh command already has that many parameters, all
// zero.
CHciCommand::CHciCommand(WORD wOpCode, DWORD cbParameters) : CHciParameterPacket(cbParameters), m_opCode(wOpCode) {}

// Loading replaces the opcode but cannot change the object's class. CreateCommandFromArchive
// therefore reads the opcode first and picks the class from it.
DWORD CHciCommand::Serialize(SArchive& ar) {
    PARLEX_TRY(m_opCode.Serialize(ar));
    return SerializeParameters(ar);
}

// A code without a row still gets a plain CHciCommand carrying it, so unlisted commands can be
// loaded and cloned too.
CHciCommand* CHciCommand::CreateForOpCode(WORD wOpCode) {
    CHciCommand* pCommand = CreateFor(kCommands, wOpCode);
    if (pCommand == nullptr) pCommand = new (std::nothrow) CHciCommand(wOpCode);
    return pCommand;
}

// On success the caller owns the packet; on failure the out pointer stays null. The length read
// from the archive replaces the one the typed constructor set.
DWORD CHciCommand::CreateCommandFromArchive(SArchive& ar, CHciCommand** ppCommand) {
    if (ppCommand == nullptr) return ERROR_INVALID_PARAMETER;
    *ppCommand = nullptr;
    COpCode opCode;
    PARLEX_TRY(opCode.Serialize(ar));
    CHciCommand* pCommand = CreateForOpCode(opCode.GetOpCode());
    PARLEX_TRY(ReadParametersInto(ar, pCommand));
    *ppCommand = pCommand;
    return 0;
}

CHciEvent::CHciEvent() : CHciParameterPacket(0), m_bEventCode(0) {}

CHciEvent::CHciEvent(BYTE bEventCode, DWORD cbParameters)
    : CHciParameterPacket(cbParameters), m_bEventCode(bEventCode) {}

// The event code is a single byte, where a command has a two-byte opcode; the parameter block has
// the same form.
DWORD CHciEvent::Serialize(SArchive& ar) {
    PARLEX_TRY(parlex::Byte(ar, m_bEventCode));
    return SerializeParameters(ar);
}

// Falls back to a plain CHciEvent in the same way as CreateForOpCode does for commands.
CHciEvent* CHciEvent::CreateForEventCode(BYTE bEventCode) {
    CHciEvent* pEvent = CreateFor(kEvents, bEventCode);
    if (pEvent == nullptr) pEvent = new (std::nothrow) CHciEvent(bEventCode);
    return pEvent;
}

// Follows the same steps and ownership rules as CreateCommandFromArchive.
DWORD CHciEvent::CreateEventFromArchive(SArchive& ar, CHciEvent** ppEvent) {
    if (ppEvent == nullptr) return ERROR_INVALID_PARAMETER;
    *ppEvent = nullptr;
    BYTE bCode = 0;
    PARLEX_TRY(parlex::Byte(ar, bCode));
    CHciEvent* pEvent = CreateForEventCode(bCode);
    PARLEX_TRY(ReadParametersInto(ar, pEvent));
    *ppEvent = pEvent;
    return 0;
}

// ---- Variable-length events ----------------------------------------------------

namespace {
constexpr DWORD kInquiryResponseBytes = 14;  // address 6, three modes, class 3, clock offset 2
// One byte is set aside for the response count; a 255-byte block would hold 254 / 14 = 18
// responses.
constexpr DWORD kMaxInquiryResponses = (HCI_MAX_PARAMETERS - 1) / kInquiryResponseBytes;
}  // namespace

// Responses are stored by column: all addresses, then all repetition modes, and so on. With n = 2,
// response 1 has its address at 7, its modes at 14, 16 and 18, its class at 22 and its clock
// offset at 27, and the packet is 29 bytes long. The length is checked first because the getters
// would turn missing bytes into zeros.
BOOL CHciInquiryResultEvent::GetResponse(DWORD dwIndex, HcmInquiryResult* pResult) const {
    DWORD n = GetNumResponses();
    if (pResult == nullptr || dwIndex >= n || 1 + n * kInquiryResponseBytes > GetParameterLength()) return FALSE;
    pResult->Address = GetParameterAddress(1 + 6 * dwIndex).GetAddress();
    pResult->PageScanRepetitionMode = GetParameterByte(1 + 6 * n + dwIndex);
    pResult->PageScanPeriodMode = GetParameterByte(1 + 7 * n + dwIndex);
    pResult->PageScanMode = GetParameterByte(1 + 8 * n + dwIndex);
    pResult->ClassOfDevice.SetValue(GetParameterDword(1 + 9 * n + 3 * dwIndex, 3));
    pResult->ClockOffset = GetParameterWord(1 + 12 * n + 2 * dwIndex);
    return TRUE;
}

BOOL CHciInquiryResultEvent::SetResponses(const HcmInquiryResult* pResults, DWORD cResults) {
    if (cResults > kMaxInquiryResponses || (pResults == nullptr && cResults != 0)) return FALSE;
    // The setters only lengthen a packet, so it is emptied first; otherwise bytes of a longer
    // earlier result would stay at the end.
    SetParameters(nullptr, 0);
    SetNumResponses(static_cast<BYTE>(cResults));
    DWORD n = cResults;
    for (DWORD i = 0; i < n; ++i) {
        SetParameterAddress(1 + 6 * i, CBdAddress(pResults[i].Address));
        SetParameterByte(1 + 6 * n + i, pResults[i].PageScanRepetitionMode);
        SetParameterByte(1 + 7 * n + i, pResults[i].PageScanPeriodMode);
        SetParameterByte(1 + 8 * n + i, pResults[i].PageScanMode);
        SetParameterDword(1 + 9 * n + 3 * i, pResults[i].ClassOfDevice.GetValue(), 3);
        SetParameterWord(1 + 12 * n + 2 * i, pResults[i].ClockOffset);
    }
    return TRUE;
}

// Keeps the first three parameter bytes and replaces all that follow, so the new length is exactly
// 3 + cb.
BOOL CHciCommandCompleteEvent::SetReturnParameters(const BYTE* pb, DWORD cb) {
    if (cb > HCI_MAX_PARAMETERS - 3 || (pb == nullptr && cb != 0)) return FALSE;
    // SetParameters clears the block before it copies, so the kept bytes and the new ones are
    // first joined in a local array.
    BYTE ab[HCI_MAX_PARAMETERS];
    memcpy(ab, GetParameters(), 3);
    if (cb != 0) memcpy(ab + 3, pb, cb);
    return SetParameters(ab, 3 + cb);
}

// Each entry takes four bytes, stored as all handles and then all counts: two entries put handles
// at 1 and 3 and counts at 5 and 7.
BOOL CHciNumberOfCompletedPacketsEvent::SetEntries(const WORD* pwHandles, const WORD* pwCounts, DWORD cEntries) {
    if (cEntries > (HCI_MAX_PARAMETERS - 1) / 4 || ((pwHandles == nullptr || pwCounts == nullptr) && cEntries != 0))
        return FALSE;
    SetParameters(nullptr, 0);
    SetNumberOfHandles(static_cast<BYTE>(cEntries));
    for (DWORD i = 0; i < cEntries; ++i) {
        SetParameterWord(1 + 2 * i, pwHandles[i]);
        SetParameterWord(1 + 2 * cEntries + 2 * i, pwCounts[i]);
    }
    return TRUE;
}

// ---- ACL and SCO data ----------------------------------------------------------

CHciAcl::CHciAcl() : m_wHandle(0), m_bBoundary(0), m_bBroadcast(0) {}

// A constructor cannot return SetData's FALSE, so a null pbData with a nonzero cbData gives a
// packet without data.
CHciAcl::CHciAcl(WORD wHandle, BYTE bBoundary, BYTE bBroadcast, const BYTE* pbData, WORD cbData) : CHciAcl() {
    SetConnectionHandle(wHandle);
    SetPacketBoundaryFlag(bBoundary);
    SetBroadcastFlag(bBroadcast);
    SetData(pbData, cbData);
}

// The limit is what the 16-bit length field can carry. A refused call keeps the earlier data.
BOOL CHciAcl::SetData(const BYTE* pbData, DWORD cbData) {
    if (cbData > 0xFFFF || (pbData == nullptr && cbData != 0)) return FALSE;
    m_data.assign(pbData, pbData + cbData);
    return TRUE;
}

// The first word packs the handle in bits 0-11, the boundary flag in 12-13 and the broadcast flag
// in 14-15: handle 0x02A with boundary 2 and broadcast 0 gives 0x202A.
DWORD CHciAcl::Serialize(SArchive& ar) {
    WORD wHead = static_cast<WORD>(m_wHandle | (m_bBoundary << 12) | (m_bBroadcast << 14));
    WORD cb = GetDataLength();
    PARLEX_TRY(parlex::Word(ar, wHead));
    PARLEX_TRY(parlex::Word(ar, cb));
    if (ar.IsStoring()) return parlex::Bytes(ar, m_data.data(), cb);
    // The length comes from the archive, so it is checked against what remains before a vector of
    // that size is made.
    PARLEX_TRY(parlex::Available(ar, cb));
    std::vector<BYTE> data(cb);
    PARLEX_TRY(parlex::Bytes(ar, data.data(), cb));
    // Members change only once all the data has arrived, so a failed load leaves the packet as it
    // was.
    m_wHandle = wHead & 0x0FFF;
    m_bBoundary = (wHead >> 12) & 3;
    m_bBroadcast = (wHead >> 14) & 3;
    m_data.swap(data);
    return 0;
}

CHciSco::CHciSco() : m_wHandle(0), m_bStatus(0) {}

CHciSco::CHciSco(WORD wHandle, const BYTE* pbData, BYTE cbData) : CHciSco() {
    SetConnectionHandle(wHandle);
    SetData(pbData, cbData);
}

// SCO data has a one-byte length field, hence the lower limit than for ACL.
BOOL CHciSco::SetData(const BYTE* pbData, DWORD cbData) {
    if (cbData > 0xFF || (pbData == nullptr && cbData != 0)) return FALSE;
    m_data.assign(pbData, pbData + cbData);
    return TRUE;
}

// Laid out like ACL, but with a one-byte length and a two-bit status in bits 12-13. Bits 14-15 are
// dropped on load.
DWORD CHciSco::Serialize(SArchive& ar) {
    WORD wHead = static_cast<WORD>(m_wHandle | (m_bStatus << 12));
    BYTE cb = GetDataLength();
    PARLEX_TRY(parlex::Word(ar, wHead));
    PARLEX_TRY(parlex::Byte(ar, cb));
    // At most 255 bytes can come in, so a fixed array serves and no allocation depends on the
    // length read.
    BYTE ab[0xFF] = {};
    if (ar.IsStoring()) return parlex::Bytes(ar, m_data.data(), cb);
    PARLEX_TRY(parlex::Bytes(ar, ab, cb));
    m_wHandle = wHead & 0x0FFF;
    m_bStatus = (wHead >> 12) & 3;
    m_data.assign(ab, ab + cb);
    return 0;
}
