// RFCOMM primitives: one table of classes, one field list per layout.
#include <algorithm>
#include <iterator>
#include <new>

#include "archive_io.h"
#include "parlex_rfc.h"

PARLEX_DEFINE_NAME(CRfcCommand)
PARLEX_DEFINE_NAME(CRfcData)

#define PARLEX_RFC_DEFINE_NAME(Class, Service, Primitive, Layout, Base) PARLEX_DEFINE_NAME(Class)
PARLEX_RFC_PRIMITIVES(PARLEX_RFC_DEFINE_NAME)
#undef PARLEX_RFC_DEFINE_NAME

namespace {

// The fields of each layout, in the order the constructor takes them.
constexpr DWORD kChannel = RFC_FIELD_CHANNEL, kAddress = RFC_FIELD_ADDRESS, kAccept = RFC_FIELD_ACCEPT,
                kFrame = RFC_FIELD_FRAME_SIZE, kFlag = RFC_FIELD_FLAG, kPriority = RFC_FIELD_PRIORITY,
                kServices = RFC_FIELD_SERVICES, kCodecs = RFC_FIELD_VOICE_CODECS, kPort = RFC_FIELD_PORT,
                kSignals = RFC_FIELD_SIGNALS, kLineStatus = RFC_FIELD_LINE_STATUS, kFlow = RFC_FIELD_FLOW,
                kTimeOut = RFC_FIELD_TIME_OUT, kReason = RFC_FIELD_REASON, kType = RFC_FIELD_COMMAND_TYPE,
                kData = RFC_FIELD_DATA;

// Only the first count entries of fields are used; the remaining slots are zero and are not
// visited.
struct LayoutFields {
    DWORD count;
    DWORD fields[5];
};

// Rows are found by layout number, so they must stay in the order of the RFC_LAYOUT_ values.
// Serialize walks a row from left to right, so the order within a row is also the byte order in
// the archive, and changing it changes the format.
constexpr LayoutFields kLayouts[RFC_LAYOUT_COUNT] = {
    /* NONE */ {0, {}},
    /* ADDR */ {1, {kAddress}},
    /* ACCEPT */ {1, {kAccept}},
    /* ADDR_ACCEPT */ {2, {kAddress, kAccept}},
    /* CH */ {1, {kChannel}},
    /* CH_ACCEPT */ {2, {kChannel, kAccept}},
    /* CH_DATA */ {2, {kChannel, kData}},
    /* DATA */ {1, {kData}},
    /* PN */ {4, {kChannel, kFrame, kFlag, kPriority}},
    /* PN_ACCEPT */ {5, {kChannel, kFrame, kAccept, kFlag, kPriority}},
    /* SN */ {3, {kChannel, kServices, kCodecs}},
    /* SN_ACCEPT */ {4, {kChannel, kServices, kCodecs, kAccept}},
    /* PE */ {2, {kChannel, kPort}},
    /* PE_ACCEPT */ {3, {kChannel, kPort, kAccept}},
    /* FLOW */ {1, {kFlow}},
    /* FLOW_ACCEPT */ {2, {kFlow, kAccept}},
    /* CP */ {2, {kChannel, kSignals}},
    /* CP_ACCEPT */ {3, {kChannel, kSignals, kAccept}},
    /* LS */ {2, {kChannel, kLineStatus}},
    /* LS_ACCEPT */ {3, {kChannel, kLineStatus, kAccept}},
    /* TYPE */ {1, {kType}},
    /* ADDR_REASON */ {2, {kAddress, kReason}},
    /* TIMEOUT */ {1, {kTimeOut}},
    /* CH_REASON */ {2, {kChannel, kReason}},
};

// A row is keyed by service and primitive together; Create compares both.
struct Primitive {
    DWORD service;
    DWORD primitive;
    CRfcCommand* (*create)();
};

template <typename Class>
CRfcCommand* New() {
    return new (std::nothrow) Class;
}

// Layout and Base are not needed in the row, because the created object brings its own layout.
#define PARLEX_RFC_ROW(Class, Service, Primitive, Layout, Base) {Service, Primitive, &New<Class>},
constexpr Primitive kPrimitives[] = {PARLEX_RFC_PRIMITIVES(PARLEX_RFC_ROW)};
#undef PARLEX_RFC_ROW
// Adding or removing a primitive stops the build here until the count is changed as well, so the
// table cannot change size unnoticed.
static_assert(std::size(kPrimitives) == 53);

}  // namespace

// A plain command has service 0 and an empty layout, so Serialize moves no bytes for it. Clone
// looks for that service number.
CRfcCommand::CRfcCommand() : CRfcCommand(0, 0, RFC_LAYOUT_NONE) {}

// A layout out of range becomes RFC_LAYOUT_NONE, because GetFields and Serialize use m_dwLayout as
// an index into kLayouts without testing it again.
CRfcCommand::CRfcCommand(DWORD dwServiceType, DWORD dwPrimitive, DWORD dwLayout)
    : m_dwServiceType(dwServiceType),
      m_dwPrimitive(dwPrimitive),
      m_dwLayout(dwLayout < RFC_LAYOUT_COUNT ? dwLayout : static_cast<DWORD>(RFC_LAYOUT_NONE)),
      m_bChannel(0),
      m_fAccept(FALSE),
      m_wFrameSize(0),
      m_fFlag(FALSE),
      m_bPriority(0),
      m_bServiceList(0),
      m_bVoiceCodecList(0),
      m_dwPortSpeed(0),
      m_bDataBits(0),
      m_bStopBits(0),
      m_bParity(0),
      m_bParityType(0),
      m_afSignals{},
      m_bLineStatus(0),
      m_fFlow(FALSE),
      m_dwTimeOut(0),
      m_bReason(0),
      m_bCommandType(0) {}

// Combines the row into a mask, so CH_ACCEPT gives RFC_FIELD_CHANNEL | RFC_FIELD_ACCEPT. The mask
// loses the order, which is why Serialize goes back to the row.
DWORD CRfcCommand::GetFields() const {
    DWORD fields = 0;
    const LayoutFields& layout = kLayouts[m_dwLayout];
    for (DWORD i = 0; i < layout.count; ++i) fields |= layout.fields[i];
    return fields;
}

// Returns a new object for the caller to own, or null when the pair is not in the table or memory
// runs out.
CRfcCommand* CRfcCommand::Create(DWORD dwServiceType, DWORD dwPrimitive) {
    for (const Primitive& row : kPrimitives)
        if (row.service == dwServiceType && row.primitive == dwPrimitive) return row.create();
    return nullptr;
}

CRfcCommand* CRfcCommand::Clone() const {
    CRfcCommand* pCopy = Create(m_dwServiceType, m_dwPrimitive);
    // A plain command may have no row in the table, so it is created directly. For any other
    // service, a null from Create makes the clone fail.
    if (pCopy == nullptr && m_dwServiceType == 0) pCopy = new (std::nothrow) CRfcCommand;
    if (pCopy != nullptr) pCopy->CopyFieldsFrom(*this);
    return pCopy;
}

// Copies every field whatever the layout, but not the service, primitive or layout, which the new
// object has from its constructor. A field added to the class must be added here too, or Clone
// will lose it.
void CRfcCommand::CopyFieldsFrom(const CRfcCommand& other) {
    m_bChannel = other.m_bChannel;
    m_address = other.m_address;
    m_fAccept = other.m_fAccept;
    m_wFrameSize = other.m_wFrameSize;
    m_fFlag = other.m_fFlag;
    m_bPriority = other.m_bPriority;
    m_bServiceList = other.m_bServiceList;
    m_bVoiceCodecList = other.m_bVoiceCodecList;
    m_dwPortSpeed = other.m_dwPortSpeed;
    m_bDataBits = other.m_bDataBits;
    m_bStopBits = other.m_bStopBits;
    m_bParity = other.m_bParity;
    m_bParityType = other.m_bParityType;
    std::copy(std::begin(other.m_afSignals), std::end(other.m_afSignals), m_afSignals);
    m_bLineStatus = other.m_bLineStatus;
    m_fFlow = other.m_fFlow;
    m_dwTimeOut = other.m_dwTimeOut;
    m_bReason = other.m_bReason;
    m_bCommandType = other.m_bCommandType;
    m_data = other.m_data;
}

// Stops at the first error. On a load, the fields earlier in the row have then already been
// replaced.
DWORD CRfcCommand::Serialize(SArchive& ar) {
    const LayoutFields& layout = kLayouts[m_dwLayout];
    for (DWORD i = 0; i < layout.count; ++i) PARLEX_TRY(SerializeField(ar, layout.fields[i]));
    return 0;
}

DWORD CRfcCommand::SerializeField(SArchive& ar, DWORD dwField) {
    using namespace parlex;
    switch (dwField) {
        case RFC_FIELD_CHANNEL:
            return Byte(ar, m_bChannel);
        case RFC_FIELD_ADDRESS:
            return m_address.Serialize(ar);
        case RFC_FIELD_ACCEPT:
            return Flag(ar, m_fAccept);
        case RFC_FIELD_FRAME_SIZE:
            return Word(ar, m_wFrameSize);
        case RFC_FIELD_FLAG:
            return Flag(ar, m_fFlag);
        case RFC_FIELD_PRIORITY:
            return Byte(ar, m_bPriority);
        case RFC_FIELD_SERVICES:
            return Byte(ar, m_bServiceList);
        case RFC_FIELD_VOICE_CODECS:
            return Byte(ar, m_bVoiceCodecList);
        case RFC_FIELD_PORT:
            // The port settings count as one field but travel as five values, the speed first and
            // then four single bytes.
            PARLEX_TRY(Dword(ar, m_dwPortSpeed));
            PARLEX_TRY(Byte(ar, m_bDataBits));
            PARLEX_TRY(Byte(ar, m_bStopBits));
            PARLEX_TRY(Byte(ar, m_bParity));
            return Byte(ar, m_bParityType);
        case RFC_FIELD_SIGNALS:
            // Each signal takes a whole byte, in index order.
            for (BOOL& f : m_afSignals) PARLEX_TRY(Flag(ar, f));
            return 0;
        case RFC_FIELD_LINE_STATUS:
            return Byte(ar, m_bLineStatus);
        case RFC_FIELD_FLOW:
            return Flag(ar, m_fFlow);
        case RFC_FIELD_TIME_OUT:
            return Dword(ar, m_dwTimeOut);
        case RFC_FIELD_REASON:
            return Byte(ar, m_bReason);
        case RFC_FIELD_COMMAND_TYPE:
            return Byte(ar, m_bCommandType);
        case RFC_FIELD_DATA: {
            // The cast loses nothing for data set through AssignData, which refuses more than
            // 0xFFFF bytes.
            WORD cb = static_cast<WORD>(m_data.size());
            PARLEX_TRY(Word(ar, cb));
            if (ar.IsStoring()) return Bytes(ar, m_data.data(), cb);
            // The length was just read from the archive, so it is checked before memory is taken
            // for it.
            PARLEX_TRY(Available(ar, cb));
            std::vector<BYTE> data(cb);
            PARLEX_TRY(Bytes(ar, data.data(), cb));
            // Swapped in only when complete, so a truncated load keeps the earlier data.
            m_data.swap(data);
            return 0;
        }
    }
    // Reached when a layout row names a field that has no case above, so a new field needs both.
    return PARLEX_ERR_INVALID_DATA;
}

// Unlike SetData on the HCI packets, a refused call also drops the data held before.
BOOL CRfcCommand::AssignData(const BYTE* pbData, DWORD cbData) {
    if (cbData > 0xFFFF || (pbData == nullptr && cbData != 0)) {
        m_data.clear();
        return FALSE;
    }
    m_data.assign(pbData, pbData + cbData);
    return TRUE;
}

// The Assign_ methods here set the fields listed in the kLayouts row of the same name and take
// them in that row's order. Other fields keep their values.
void CRfcCommand::Assign_ADDR_ACCEPT(const CBdAddress& address, BOOL fAccept) {
    m_address = address;
    SetAccept(fAccept);
}

void CRfcCommand::Assign_CH_ACCEPT(BYTE bChannel, BOOL fAccept) {
    m_bChannel = bChannel;
    SetAccept(fAccept);
}

// The result of AssignData is not passed on: a null pbData with a nonzero wLength sets the channel
// and leaves the data empty. A WORD length cannot exceed the limit.
void CRfcCommand::Assign_CH_DATA(BYTE bChannel, WORD wLength, const BYTE* pbData) {
    m_bChannel = bChannel;
    AssignData(pbData, wLength);
}

void CRfcCommand::Assign_DATA(WORD wLength, const BYTE* pbData) { AssignData(pbData, wLength); }

void CRfcCommand::Assign_PN(BYTE bChannel, WORD wFrameSize, BOOL fFlag, BYTE bPriority) {
    m_bChannel = bChannel;
    m_wFrameSize = wFrameSize;
    SetFlag(fFlag);
    m_bPriority = bPriority;
}

// fAccept comes before fFlag here, as in the PN_ACCEPT row, so the arguments are not those of
// Assign_PN with one more at the end.
void CRfcCommand::Assign_PN_ACCEPT(BYTE bChannel, WORD wFrameSize, BOOL fAccept, BOOL fFlag, BYTE bPriority) {
    Assign_PN(bChannel, wFrameSize, fFlag, bPriority);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_SN(BYTE bChannel, BYTE bServiceList, BYTE bVoiceCodecList) {
    m_bChannel = bChannel;
    m_bServiceList = bServiceList;
    m_bVoiceCodecList = bVoiceCodecList;
}

void CRfcCommand::Assign_SN_ACCEPT(BYTE bChannel, BYTE bServiceList, BYTE bVoiceCodecList, BOOL fAccept) {
    Assign_SN(bChannel, bServiceList, bVoiceCodecList);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_PE(BYTE bChannel, DWORD dwPortSpeed, BYTE bDataBits, BYTE bStopBits, BYTE bParity,
                            BYTE bParityType) {
    m_bChannel = bChannel;
    m_dwPortSpeed = dwPortSpeed;
    m_bDataBits = bDataBits;
    m_bStopBits = bStopBits;
    m_bParity = bParity;
    m_bParityType = bParityType;
}

void CRfcCommand::Assign_PE_ACCEPT(BYTE bChannel, DWORD dwPortSpeed, BYTE bDataBits, BYTE bStopBits, BYTE bParity,
                                   BYTE bParityType, BOOL fAccept) {
    Assign_PE(bChannel, dwPortSpeed, bDataBits, bStopBits, bParity, bParityType);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_FLOW_ACCEPT(BOOL fFlow, BOOL fAccept) {
    Assign_FLOW(fFlow);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_CP(BYTE bChannel, BOOL fDtr, BOOL fDsr, BOOL fRts, BOOL fCts, BOOL fRi, BOOL fDcd) {
    m_bChannel = bChannel;
    // The position in this array is the signal's index, so fDtr is 0, fRts is 2 and fDcd is 5.
    // Reordering it would give the signals different meanings to whoever reads them by index.
    const BOOL afSignals[RFC_SIGNAL_COUNT] = {fDtr, fDsr, fRts, fCts, fRi, fDcd};
    for (DWORD i = 0; i < RFC_SIGNAL_COUNT; ++i) SetSignal(i, afSignals[i]);
}

void CRfcCommand::Assign_CP_ACCEPT(BYTE bChannel, BOOL fDtr, BOOL fDsr, BOOL fRts, BOOL fCts, BOOL fRi, BOOL fDcd,
                                   BOOL fAccept) {
    Assign_CP(bChannel, fDtr, fDsr, fRts, fCts, fRi, fDcd);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_LS(BYTE bChannel, BYTE bLineStatus) {
    m_bChannel = bChannel;
    m_bLineStatus = bLineStatus;
}

// Channel 3 with line status 1 and fAccept TRUE is stored as 03 01 01, the accept flag taking the
// last byte.
void CRfcCommand::Assign_LS_ACCEPT(BYTE bChannel, BYTE bLineStatus, BOOL fAccept) {
    Assign_LS(bChannel, bLineStatus);
    SetAccept(fAccept);
}

void CRfcCommand::Assign_ADDR_REASON(const CBdAddress& address, BYTE bReason) {
    m_address = address;
    m_bReason = bReason;
}

// Both fields are single bytes, so channel 3 with reason 5 is stored as 03 05.
void CRfcCommand::Assign_CH_REASON(BYTE bChannel, BYTE bReason) {
    m_bChannel = bChannel;
    m_bReason = bReason;
}
