// RFCOMM service primitives as message objects (the service model of
// TS 07.10 as RFCOMM uses it). Every primitive is a CRfcCommand that names
// its service type and primitive and carries the fields of its layout;
// primitives that carry bytes (Data, Test) derive from CRfcData.
//
// The 53 classes come from one table, PARLEX_RFC_PRIMITIVES: class, service
// type, primitive, layout, base. A layout is the ordered field list that
// the class's constructor takes (every argument has a default, so the same
// constructor builds an empty object) and that Serialize reads or writes,
// all little-endian:
//   channel u8, address 6 bytes, accept u8, frame size u16, flag u8,
//   priority u8, service list u8, voice codec list u8, port settings (speed
//   u32, data bits, stop bits, parity, parity type u8), six signals u8
//   (DTR, DSR, RTS, CTS, RI, DCD), line status u8, flow u8, time-out u32,
//   reason u8, command type u8, data (length u16, bytes).
// Reading a field that a class does not carry gives 0.
#pragma once

#include <windows.h>

#include <vector>

#include "parlex_address.h"
#include "parlex_object.h"

class SArchive;

// Service types and primitives, as the stack's RFCOMM interface numbers them.
enum {
    RFC_SERVICE_START = 1,
    RFC_SERVICE_CLOSE = 2,
    RFC_SERVICE_ESTABLISHMENT = 3,
    RFC_SERVICE_RELEASE = 4,
    RFC_SERVICE_SLEEP = 5,
    RFC_SERVICE_WAKE_UP = 6,
    RFC_SERVICE_DATA = 7,
    RFC_SERVICE_TEST = 8,
    RFC_SERVICE_PARAMETER_NEGOTIATION = 9,
    RFC_SERVICE_SERVICE_NEGOTIATION = 10,
    RFC_SERVICE_PORT_EMULATION = 11,
    RFC_SERVICE_FLOW = 12,
    RFC_SERVICE_CONTROL_PARAMETER = 13,
    RFC_SERVICE_LINE_STATUS = 14,
    RFC_SERVICE_NON_SUPPORTED = 15,
    RFC_SERVICE_LOST_LINK = 16,
    RFC_SERVICE_CHANGE_TIME_OUT = 17,
    RFC_SERVICE_RELEASE_EX = 18,
    RFC_SERVICE_CLOSE_EX = 19,
    RFC_SERVICE_LAST = 19,
};
enum {
    RFC_PRIMITIVE_REQUEST = 2,
    RFC_PRIMITIVE_RESPONSE = 3,
    RFC_PRIMITIVE_CONFIRM = 4,
    RFC_PRIMITIVE_INDICATION = 5,
};

// Fields, in serialisation order.
enum {
    RFC_FIELD_CHANNEL = 0x0001,
    RFC_FIELD_ADDRESS = 0x0002,
    RFC_FIELD_ACCEPT = 0x0004,
    RFC_FIELD_FRAME_SIZE = 0x0008,
    RFC_FIELD_FLAG = 0x0010,
    RFC_FIELD_PRIORITY = 0x0020,
    RFC_FIELD_SERVICES = 0x0040,
    RFC_FIELD_VOICE_CODECS = 0x0080,
    RFC_FIELD_PORT = 0x0100,
    RFC_FIELD_SIGNALS = 0x0200,
    RFC_FIELD_LINE_STATUS = 0x0400,
    RFC_FIELD_FLOW = 0x0800,
    RFC_FIELD_TIME_OUT = 0x1000,
    RFC_FIELD_REASON = 0x2000,
    RFC_FIELD_COMMAND_TYPE = 0x4000,
    RFC_FIELD_DATA = 0x8000,
};

// Layouts: constructor parameters (with defaults) and the matching arguments.
// Fields are serialised in the order given here.
#define PARLEX_RFC_PARAMS_NONE ()
#define PARLEX_RFC_ARGS_NONE ()
#define PARLEX_RFC_PARAMS_ADDR (const CBdAddress& address = CBdAddress())
#define PARLEX_RFC_ARGS_ADDR (address)
#define PARLEX_RFC_PARAMS_ACCEPT (BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_ACCEPT (fAccept)
#define PARLEX_RFC_PARAMS_ADDR_ACCEPT (const CBdAddress& address = CBdAddress(), BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_ADDR_ACCEPT (address, fAccept)
#define PARLEX_RFC_PARAMS_CH (BYTE bChannel = 0)
#define PARLEX_RFC_ARGS_CH (bChannel)
#define PARLEX_RFC_PARAMS_CH_ACCEPT (BYTE bChannel = 0, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_CH_ACCEPT (bChannel, fAccept)
#define PARLEX_RFC_PARAMS_CH_DATA (BYTE bChannel = 0, WORD wLength = 0, const BYTE* pbData = nullptr)
#define PARLEX_RFC_ARGS_CH_DATA (bChannel, wLength, pbData)
#define PARLEX_RFC_PARAMS_DATA (WORD wLength = 0, const BYTE* pbData = nullptr)
#define PARLEX_RFC_ARGS_DATA (wLength, pbData)
#define PARLEX_RFC_PARAMS_PN (BYTE bChannel = 0, WORD wFrameSize = 0, BOOL fFlag = FALSE, BYTE bPriority = 0)
#define PARLEX_RFC_ARGS_PN (bChannel, wFrameSize, fFlag, bPriority)
#define PARLEX_RFC_PARAMS_PN_ACCEPT \
    (BYTE bChannel = 0, WORD wFrameSize = 0, BOOL fAccept = FALSE, BOOL fFlag = FALSE, BYTE bPriority = 0)
#define PARLEX_RFC_ARGS_PN_ACCEPT (bChannel, wFrameSize, fAccept, fFlag, bPriority)
#define PARLEX_RFC_PARAMS_SN (BYTE bChannel = 0, BYTE bServiceList = 0, BYTE bVoiceCodecList = 0)
#define PARLEX_RFC_ARGS_SN (bChannel, bServiceList, bVoiceCodecList)
#define PARLEX_RFC_PARAMS_SN_ACCEPT \
    (BYTE bChannel = 0, BYTE bServiceList = 0, BYTE bVoiceCodecList = 0, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_SN_ACCEPT (bChannel, bServiceList, bVoiceCodecList, fAccept)
#define PARLEX_RFC_PARAMS_PE                                                                             \
    (BYTE bChannel = 0, DWORD dwPortSpeed = 0, BYTE bDataBits = 0, BYTE bStopBits = 0, BYTE bParity = 0, \
     BYTE bParityType = 0)
#define PARLEX_RFC_ARGS_PE (bChannel, dwPortSpeed, bDataBits, bStopBits, bParity, bParityType)
#define PARLEX_RFC_PARAMS_PE_ACCEPT                                                                      \
    (BYTE bChannel = 0, DWORD dwPortSpeed = 0, BYTE bDataBits = 0, BYTE bStopBits = 0, BYTE bParity = 0, \
     BYTE bParityType = 0, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_PE_ACCEPT (bChannel, dwPortSpeed, bDataBits, bStopBits, bParity, bParityType, fAccept)
#define PARLEX_RFC_PARAMS_FLOW (BOOL fFlow = FALSE)
#define PARLEX_RFC_ARGS_FLOW (fFlow)
#define PARLEX_RFC_PARAMS_FLOW_ACCEPT (BOOL fFlow = FALSE, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_FLOW_ACCEPT (fFlow, fAccept)
#define PARLEX_RFC_PARAMS_CP                                                                                          \
    (BYTE bChannel = 0, BOOL fDtr = FALSE, BOOL fDsr = FALSE, BOOL fRts = FALSE, BOOL fCts = FALSE, BOOL fRi = FALSE, \
     BOOL fDcd = FALSE)
#define PARLEX_RFC_ARGS_CP (bChannel, fDtr, fDsr, fRts, fCts, fRi, fDcd)
#define PARLEX_RFC_PARAMS_CP_ACCEPT                                                                                   \
    (BYTE bChannel = 0, BOOL fDtr = FALSE, BOOL fDsr = FALSE, BOOL fRts = FALSE, BOOL fCts = FALSE, BOOL fRi = FALSE, \
     BOOL fDcd = FALSE, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_CP_ACCEPT (bChannel, fDtr, fDsr, fRts, fCts, fRi, fDcd, fAccept)
#define PARLEX_RFC_PARAMS_LS (BYTE bChannel = 0, BYTE bLineStatus = 0)
#define PARLEX_RFC_ARGS_LS (bChannel, bLineStatus)
#define PARLEX_RFC_PARAMS_LS_ACCEPT (BYTE bChannel = 0, BYTE bLineStatus = 0, BOOL fAccept = FALSE)
#define PARLEX_RFC_ARGS_LS_ACCEPT (bChannel, bLineStatus, fAccept)
#define PARLEX_RFC_PARAMS_TYPE (BYTE bCommandType = 0)
#define PARLEX_RFC_ARGS_TYPE (bCommandType)
#define PARLEX_RFC_PARAMS_ADDR_REASON (const CBdAddress& address = CBdAddress(), BYTE bReason = 0)
#define PARLEX_RFC_ARGS_ADDR_REASON (address, bReason)
#define PARLEX_RFC_PARAMS_TIMEOUT (DWORD dwTimeOut = 0)
#define PARLEX_RFC_ARGS_TIMEOUT (dwTimeOut)
#define PARLEX_RFC_PARAMS_CH_REASON (BYTE bChannel = 0, BYTE bReason = 0)
#define PARLEX_RFC_ARGS_CH_REASON (bChannel, bReason)

// The layouts as numbers (the field list of each is in the library).
// clang-format off
#define PARLEX_RFC_LAYOUTS(X) \
    X(NONE) \
    X(ADDR) \
    X(ACCEPT) \
    X(ADDR_ACCEPT) \
    X(CH) \
    X(CH_ACCEPT) \
    X(CH_DATA) \
    X(DATA) \
    X(PN) \
    X(PN_ACCEPT) \
    X(SN) \
    X(SN_ACCEPT) \
    X(PE) \
    X(PE_ACCEPT) \
    X(FLOW) \
    X(FLOW_ACCEPT) \
    X(CP) \
    X(CP_ACCEPT) \
    X(LS) \
    X(LS_ACCEPT) \
    X(TYPE) \
    X(ADDR_REASON) \
    X(TIMEOUT) \
    X(CH_REASON)
// clang-format on
enum ERfcLayout {
#define PARLEX_RFC_LAYOUT_ENUM(L) RFC_LAYOUT_##L,
    PARLEX_RFC_LAYOUTS(PARLEX_RFC_LAYOUT_ENUM)
#undef PARLEX_RFC_LAYOUT_ENUM
        RFC_LAYOUT_COUNT
};

// The message table: class, service type, primitive, layout, base.
// clang-format off
#define PARLEX_RFC_PRIMITIVES(X) \
    X(CRfcStartRequest, 1, 2, ADDR, CRfcCommand) \
    X(CRfcStartResponse, 1, 3, ACCEPT, CRfcCommand) \
    X(CRfcStartConfirm, 1, 4, ADDR_ACCEPT, CRfcCommand) \
    X(CRfcStartIndication, 1, 5, ADDR, CRfcCommand) \
    X(CRfcCloseRequest, 2, 2, NONE, CRfcCommand) \
    X(CRfcCloseIndication, 2, 5, NONE, CRfcCommand) \
    X(CRfcEstablishmentRequest, 3, 2, CH, CRfcCommand) \
    X(CRfcEstablishmentResponse, 3, 3, CH_ACCEPT, CRfcCommand) \
    X(CRfcEstablishmentConfirm, 3, 4, CH_ACCEPT, CRfcCommand) \
    X(CRfcEstablishmentIndication, 3, 5, CH, CRfcCommand) \
    X(CRfcReleaseRequest, 4, 2, CH, CRfcCommand) \
    X(CRfcReleaseIndication, 4, 5, CH, CRfcCommand) \
    X(CRfcSleepRequest, 5, 2, NONE, CRfcCommand) \
    X(CRfcSleepConfirm, 5, 4, ACCEPT, CRfcCommand) \
    X(CRfcSleepIndication, 5, 5, NONE, CRfcCommand) \
    X(CRfcWakeUpResponse, 6, 3, NONE, CRfcCommand) \
    X(CRfcWakeUpIndication, 6, 5, NONE, CRfcCommand) \
    X(CRfcDataRequest, 7, 2, CH_DATA, CRfcData) \
    X(CRfcDataIndication, 7, 5, CH_DATA, CRfcData) \
    X(CRfcTestRequest, 8, 2, DATA, CRfcData) \
    X(CRfcTestResponse, 8, 3, DATA, CRfcData) \
    X(CRfcTestConfirm, 8, 4, DATA, CRfcData) \
    X(CRfcTestIndication, 8, 5, DATA, CRfcData) \
    X(CRfcParameterNegotiationRequest, 9, 2, PN, CRfcCommand) \
    X(CRfcParameterNegotiationResponse, 9, 3, PN_ACCEPT, CRfcCommand) \
    X(CRfcParameterNegotiationConfirm, 9, 4, PN_ACCEPT, CRfcCommand) \
    X(CRfcParameterNegotiationIndication, 9, 5, PN, CRfcCommand) \
    X(CRfcServiceNegotiationRequest, 10, 2, SN, CRfcCommand) \
    X(CRfcServiceNegotiationResponse, 10, 3, SN_ACCEPT, CRfcCommand) \
    X(CRfcServiceNegotiationConfirm, 10, 4, SN_ACCEPT, CRfcCommand) \
    X(CRfcServiceNegotiationIndication, 10, 5, SN, CRfcCommand) \
    X(CRfcPortEmulationRequest, 11, 2, PE, CRfcCommand) \
    X(CRfcPortEmulationResponse, 11, 3, PE_ACCEPT, CRfcCommand) \
    X(CRfcPortEmulationConfirm, 11, 4, PE_ACCEPT, CRfcCommand) \
    X(CRfcPortEmulationIndication, 11, 5, PE, CRfcCommand) \
    X(CRfcFlowRequest, 12, 2, FLOW, CRfcCommand) \
    X(CRfcFlowResponse, 12, 3, FLOW_ACCEPT, CRfcCommand) \
    X(CRfcFlowConfirm, 12, 4, FLOW_ACCEPT, CRfcCommand) \
    X(CRfcFlowIndication, 12, 5, FLOW, CRfcCommand) \
    X(CRfcControlParameterRequest, 13, 2, CP, CRfcCommand) \
    X(CRfcControlParameterResponse, 13, 3, CP_ACCEPT, CRfcCommand) \
    X(CRfcControlParameterConfirm, 13, 4, CP_ACCEPT, CRfcCommand) \
    X(CRfcControlParameterIndication, 13, 5, CP, CRfcCommand) \
    X(CRfcLineStatusRequest, 14, 2, LS, CRfcCommand) \
    X(CRfcLineStatusResponse, 14, 3, LS_ACCEPT, CRfcCommand) \
    X(CRfcLineStatusConfirm, 14, 4, LS_ACCEPT, CRfcCommand) \
    X(CRfcLineStatusIndication, 14, 5, LS, CRfcCommand) \
    X(CRfcNonSupportedResponse, 15, 3, TYPE, CRfcCommand) \
    X(CRfcNonSupportedIndication, 15, 5, TYPE, CRfcCommand) \
    X(CRfcLostLinkIndication, 16, 5, ADDR_REASON, CRfcCommand) \
    X(CRfcChangeTimeOutRequest, 17, 2, TIMEOUT, CRfcCommand) \
    X(CRfcReleaseExRequest, 18, 2, CH_REASON, CRfcCommand) \
    X(CRfcCloseExRequest, 19, 2, ADDR, CRfcCommand)
// clang-format on

#define RFC_SIGNAL_COUNT 6  // DTR, DSR, RTS, CTS, RI, DCD

class __declspec(dllexport) CRfcCommand : public SObject {
public:
    CRfcCommand();  // no service type or primitive, no fields
    PARLEX_DECLARE_NAME();

    // Reads or writes the fields of the class's layout by the archive's
    // mode; 0, an archive error or PARLEX_ERR_INVALID_DATA.
    virtual DWORD Serialize(SArchive& ar);

    DWORD GetServiceType() const { return m_dwServiceType; }
    DWORD GetPrimitive() const { return m_dwPrimitive; }
    DWORD GetLayout() const { return m_dwLayout; }
    DWORD GetFields() const;  // RFC_FIELD_* set of the layout
    BOOL HasField(DWORD dwField) const { return (GetFields() & dwField) != 0; }

    // A new, empty object of the class for the pair; null when the pair is
    // not in the table or no memory.
    static CRfcCommand* Create(DWORD dwServiceType, DWORD dwPrimitive);
    // A copy of this primitive (same class, fields and data); null on no memory.
    CRfcCommand* Clone() const;
    // Takes every field and the data of another primitive.
    void CopyFieldsFrom(const CRfcCommand& other);

    BYTE GetChannel() const { return m_bChannel; }
    void SetChannel(BYTE bChannel) { m_bChannel = bChannel; }
    const CBdAddress& GetAddress() const { return m_address; }
    void SetAddress(const CBdAddress& address) { m_address = address; }
    BOOL GetAccept() const { return m_fAccept; }
    BOOL IsAccepted() const { return m_fAccept; }
    void SetAccept(BOOL fAccept) { m_fAccept = fAccept ? TRUE : FALSE; }
    WORD GetFrameSize() const { return m_wFrameSize; }
    void SetFrameSize(WORD wFrameSize) { m_wFrameSize = wFrameSize; }
    BOOL GetFlag() const { return m_fFlag; }
    void SetFlag(BOOL fFlag) { m_fFlag = fFlag ? TRUE : FALSE; }
    BYTE GetPriority() const { return m_bPriority; }
    void SetPriority(BYTE bPriority) { m_bPriority = bPriority; }
    BYTE GetServiceList() const { return m_bServiceList; }
    BYTE GetVoiceCodecList() const { return m_bVoiceCodecList; }
    DWORD GetPortSpeed() const { return m_dwPortSpeed; }
    BYTE GetDataBits() const { return m_bDataBits; }
    BYTE GetStopBits() const { return m_bStopBits; }
    BYTE GetParity() const { return m_bParity; }
    BYTE GetParityType() const { return m_bParityType; }
    // Signals by index 0-5: DTR, DSR, RTS, CTS, RI, DCD.
    BOOL GetSignal(DWORD dwIndex) const { return dwIndex < RFC_SIGNAL_COUNT ? m_afSignals[dwIndex] : FALSE; }
    void SetSignal(DWORD dwIndex, BOOL f) {
        if (dwIndex < RFC_SIGNAL_COUNT) m_afSignals[dwIndex] = f ? TRUE : FALSE;
    }
    BOOL GetDtr() const { return m_afSignals[0]; }
    BOOL GetDsr() const { return m_afSignals[1]; }
    BOOL GetRts() const { return m_afSignals[2]; }
    BOOL GetCts() const { return m_afSignals[3]; }
    BOOL GetRi() const { return m_afSignals[4]; }
    BOOL GetDcd() const { return m_afSignals[5]; }
    BYTE GetLineStatus() const { return m_bLineStatus; }
    BOOL GetFlow() const { return m_fFlow; }
    DWORD GetTimeOut() const { return m_dwTimeOut; }
    BYTE GetReason() const { return m_bReason; }
    BYTE GetCommandType() const { return m_bCommandType; }

protected:
    CRfcCommand(DWORD dwServiceType, DWORD dwPrimitive, DWORD dwLayout);

    // One assignment per layout, taking the layout's constructor arguments.
    void Assign_NONE() {}
    void Assign_ADDR(const CBdAddress& address) { m_address = address; }
    void Assign_ACCEPT(BOOL fAccept) { SetAccept(fAccept); }
    void Assign_ADDR_ACCEPT(const CBdAddress& address, BOOL fAccept);
    void Assign_CH(BYTE bChannel) { m_bChannel = bChannel; }
    void Assign_CH_ACCEPT(BYTE bChannel, BOOL fAccept);
    void Assign_CH_DATA(BYTE bChannel, WORD wLength, const BYTE* pbData);
    void Assign_DATA(WORD wLength, const BYTE* pbData);
    void Assign_PN(BYTE bChannel, WORD wFrameSize, BOOL fFlag, BYTE bPriority);
    void Assign_PN_ACCEPT(BYTE bChannel, WORD wFrameSize, BOOL fAccept, BOOL fFlag, BYTE bPriority);
    void Assign_SN(BYTE bChannel, BYTE bServiceList, BYTE bVoiceCodecList);
    void Assign_SN_ACCEPT(BYTE bChannel, BYTE bServiceList, BYTE bVoiceCodecList, BOOL fAccept);
    void Assign_PE(BYTE bChannel, DWORD dwPortSpeed, BYTE bDataBits, BYTE bStopBits, BYTE bParity, BYTE bParityType);
    void Assign_PE_ACCEPT(BYTE bChannel, DWORD dwPortSpeed, BYTE bDataBits, BYTE bStopBits, BYTE bParity,
                          BYTE bParityType, BOOL fAccept);
    void Assign_FLOW(BOOL fFlow) { m_fFlow = fFlow ? TRUE : FALSE; }
    void Assign_FLOW_ACCEPT(BOOL fFlow, BOOL fAccept);
    void Assign_CP(BYTE bChannel, BOOL fDtr, BOOL fDsr, BOOL fRts, BOOL fCts, BOOL fRi, BOOL fDcd);
    void Assign_CP_ACCEPT(BYTE bChannel, BOOL fDtr, BOOL fDsr, BOOL fRts, BOOL fCts, BOOL fRi, BOOL fDcd, BOOL fAccept);
    void Assign_LS(BYTE bChannel, BYTE bLineStatus);
    void Assign_LS_ACCEPT(BYTE bChannel, BYTE bLineStatus, BOOL fAccept);
    void Assign_TYPE(BYTE bCommandType) { m_bCommandType = bCommandType; }
    void Assign_ADDR_REASON(const CBdAddress& address, BYTE bReason);
    void Assign_TIMEOUT(DWORD dwTimeOut) { m_dwTimeOut = dwTimeOut; }
    void Assign_CH_REASON(BYTE bChannel, BYTE bReason);

    // The bytes of Data and Test primitives (CRfcData exposes them).
    BOOL AssignData(const BYTE* pbData, DWORD cbData);
    std::vector<BYTE> m_data;

private:
    DWORD SerializeField(SArchive& ar, DWORD dwField);

    DWORD m_dwServiceType;
    DWORD m_dwPrimitive;
    DWORD m_dwLayout;
    BYTE m_bChannel;
    CBdAddress m_address;
    BOOL m_fAccept;
    WORD m_wFrameSize;
    BOOL m_fFlag;
    BYTE m_bPriority;
    BYTE m_bServiceList;
    BYTE m_bVoiceCodecList;
    DWORD m_dwPortSpeed;
    BYTE m_bDataBits;
    BYTE m_bStopBits;
    BYTE m_bParity;
    BYTE m_bParityType;
    BOOL m_afSignals[RFC_SIGNAL_COUNT];
    BYTE m_bLineStatus;
    BOOL m_fFlow;
    DWORD m_dwTimeOut;
    BYTE m_bReason;
    BYTE m_bCommandType;
};

// Primitives that carry bytes: the data of Data primitives, the pattern of
// Test primitives. The data is copied in; at most 65535 bytes.
class __declspec(dllexport) CRfcData : public CRfcCommand {
public:
    CRfcData() = default;
    PARLEX_DECLARE_NAME();
    WORD GetLength() const { return static_cast<WORD>(m_data.size()); }
    const BYTE* GetData() const { return m_data.data(); }
    BOOL SetData(WORD wLength, const BYTE* pbData) { return AssignData(pbData, wLength); }

protected:
    CRfcData(DWORD dwServiceType, DWORD dwPrimitive, DWORD dwLayout)
        : CRfcCommand(dwServiceType, dwPrimitive, dwLayout) {}
};

#define PARLEX_RFC_DECLARE_CLASS(Class, Service, Primitive, Layout, Base)                           \
    class __declspec(dllexport) Class : public Base {                                               \
    public:                                                                                         \
        explicit Class PARLEX_RFC_PARAMS_##Layout : Base(Service, Primitive, RFC_LAYOUT_##Layout) { \
            Assign_##Layout PARLEX_RFC_ARGS_##Layout;                                               \
        }                                                                                           \
        PARLEX_DECLARE_NAME();                                                                      \
    };
PARLEX_RFC_PRIMITIVES(PARLEX_RFC_DECLARE_CLASS)
#undef PARLEX_RFC_DECLARE_CLASS
