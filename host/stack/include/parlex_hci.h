// HCI packets as message objects. Each serialises in the Bluetooth HCI
// packet layout without the transport's packet indicator:
//   command  opcode (u16 LE), parameter length (u8), parameters
//   event    event code (u8), parameter length (u8), parameters
//   ACL      handle and flags (u16 LE), data length (u16 LE), data
//   SCO      handle and flags (u16 LE), data length (u8), data
// Command and event classes are typed views over their parameter bytes:
// the named accessors read and write fields at fixed offsets, in the
// parameter order of the Bluetooth Core specification (HCI functional
// specification). Unknown opcodes and event codes stay plain CHciCommand
// and CHciEvent objects.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "parlex_address.h"
#include "parlex_object.h"

class SArchive;

// Packet kinds, as the stack access protocol numbers them.
#define HCI_PACKET_COMMAND 0
#define HCI_PACKET_EVENT 1
#define HCI_PACKET_ACL 2
#define HCI_PACKET_SCO 3

#define HCI_MAX_PARAMETERS 255
#define HCI_MAX_NAME 248  // a device name: UTF-8, NUL-padded

// Command opcode: OGF in the top 6 bits, OCF in the low 10.
class __declspec(dllexport) COpCode : public SObject {
public:
    COpCode() : m_wOpCode(0) {}
    explicit COpCode(WORD wOpCode) : m_wOpCode(wOpCode) {}
    COpCode(BYTE bOgf, WORD wOcf) : m_wOpCode(static_cast<WORD>((bOgf << 10) | (wOcf & 0x3FF))) {}
    PARLEX_DECLARE_NAME();

    WORD GetOpCode() const { return m_wOpCode; }
    void SetOpCode(WORD wOpCode) { m_wOpCode = wOpCode; }
    BYTE GetOgf() const { return static_cast<BYTE>(m_wOpCode >> 10); }
    WORD GetOcf() const { return static_cast<WORD>(m_wOpCode & 0x3FF); }
    virtual DWORD Serialize(SArchive& ar);  // u16 LE

private:
    WORD m_wOpCode;
};

// An inquiry access code. GetLap gives the three bytes most significant
// first (0x9E, 0x8B, 0x33 for the general inquiry access code 0x9E8B33);
// on the HCI wire they go least significant first.
class __declspec(dllexport) CHciLap : public SObject {
public:
    CHciLap();
    explicit CHciLap(DWORD dwLap);
    PARLEX_DECLARE_NAME();

    BYTE* GetLap() { return m_abLap; }
    const BYTE* GetLap() const { return m_abLap; }
    DWORD GetValue() const;
    void SetValue(DWORD dwLap);
    virtual DWORD Serialize(SArchive& ar);

private:
    BYTE m_abLap[3];
};

// A Class of Device. GetClass gives the three bytes most significant first.
class __declspec(dllexport) CHciClassOfDevice : public SObject {
public:
    CHciClassOfDevice();
    explicit CHciClassOfDevice(DWORD dwClass);
    PARLEX_DECLARE_NAME();

    BYTE* GetClass() { return m_abClass; }
    const BYTE* GetClass() const { return m_abClass; }
    DWORD GetValue() const;
    void SetValue(DWORD dwClass);
    DWORD GetMajorClass() const { return (GetValue() >> 8) & 0x1F; }
    DWORD GetMinorClass() const { return (GetValue() >> 2) & 0x3F; }
    DWORD GetServiceClasses() const { return (GetValue() >> 13) & 0x7FF; }
    virtual DWORD Serialize(SArchive& ar);  // 3 bytes, least significant first

private:
    BYTE m_abClass[3];
};

// One device found by an inquiry, in the order the host-controller-manager
// link reports it.
struct HcmInquiryResult {
    BD_ADDR Address;
    BYTE PageScanRepetitionMode;
    BYTE PageScanPeriodMode;
    BYTE PageScanMode;
    CHciClassOfDevice ClassOfDevice;
    WORD ClockOffset;
};

// Every HCI packet.
class __declspec(dllexport) CHciBase : public SObject {
public:
    PARLEX_DECLARE_NAME();
    virtual DWORD Serialize(SArchive& ar) = 0;
    virtual DWORD GetPacketKind() const = 0;  // HCI_PACKET_*
    // A copy of the packet through its serialised form; null when it does
    // not serialise or no memory.
    CHciBase* Clone() const;
};

// Commands and events: a header and up to 255 parameter bytes.
class __declspec(dllexport) CHciParameterPacket : public CHciBase {
public:
    PARLEX_DECLARE_NAME();
    DWORD GetParameterLength() const { return m_cbParameters; }
    const BYTE* GetParameters() const { return m_abParameters; }
    // Replaces the parameters (at most HCI_MAX_PARAMETERS bytes; more is refused).
    BOOL SetParameters(const BYTE* pbParameters, DWORD cbParameters);

    // Typed fields at byte offsets; reads beyond the parameters give 0, and
    // writes extend the parameters with zeros.
    BYTE GetParameterByte(DWORD dwOffset) const;
    WORD GetParameterWord(DWORD dwOffset) const;              // u16 LE
    DWORD GetParameterDword(DWORD dwOffset, DWORD cb) const;  // cb bytes LE
    void SetParameterByte(DWORD dwOffset, BYTE bValue);
    void SetParameterWord(DWORD dwOffset, WORD wValue);
    void SetParameterDword(DWORD dwOffset, DWORD dwValue, DWORD cb);
    CBdAddress GetParameterAddress(DWORD dwOffset) const;
    void SetParameterAddress(DWORD dwOffset, const CBdAddress& address);
    void SetParameterBytes(DWORD dwOffset, const BYTE* pb, DWORD cb);
    // A NUL-padded UTF-8 text field of cbField bytes, as wide text.
    DWORD GetParameterText(DWORD dwOffset, DWORD cbField, LPWSTR pszText, DWORD cchText) const;
    void SetParameterText(DWORD dwOffset, DWORD cbField, LPCWSTR pszText);

protected:
    explicit CHciParameterPacket(DWORD cbParameters);
    DWORD SerializeParameters(SArchive& ar);  // length byte and parameters
    // Reads the parameters into a packet a factory made (null: no memory);
    // a packet that does not read is freed.
    static DWORD ReadParametersInto(SArchive& ar, CHciParameterPacket* pPacket);

    BYTE m_cbParameters;
    BYTE m_abParameters[HCI_MAX_PARAMETERS];
};

class __declspec(dllexport) CHciCommand : public CHciParameterPacket {
public:
    CHciCommand();
    explicit CHciCommand(WORD wOpCode, DWORD cbParameters = 0);
    PARLEX_DECLARE_NAME();
    DWORD Serialize(SArchive& ar) override;
    DWORD GetPacketKind() const override { return HCI_PACKET_COMMAND; }
    const COpCode& GetOpCode() const { return m_opCode; }
    void SetOpCode(WORD wOpCode) { m_opCode.SetOpCode(wOpCode); }

    // Reads one command and hands back a new object of the class its opcode
    // names (CHciCommand for an unknown opcode); 0, or an archive error or
    // PARLEX_ERR_NO_MEMORY with *ppCommand null.
    static DWORD CreateCommandFromArchive(SArchive& ar, CHciCommand** ppCommand);
    // A new, empty command of the class for the opcode; null when out of memory.
    static CHciCommand* CreateForOpCode(WORD wOpCode);

private:
    COpCode m_opCode;
};

class __declspec(dllexport) CHciEvent : public CHciParameterPacket {
public:
    CHciEvent();
    explicit CHciEvent(BYTE bEventCode, DWORD cbParameters = 0);
    PARLEX_DECLARE_NAME();
    DWORD Serialize(SArchive& ar) override;
    DWORD GetPacketKind() const override { return HCI_PACKET_EVENT; }
    BYTE GetEventCode() const { return m_bEventCode; }
    void SetEventCode(BYTE bEventCode) { m_bEventCode = bEventCode; }

    // As CHciCommand::CreateCommandFromArchive, by event code.
    static DWORD CreateEventFromArchive(SArchive& ar, CHciEvent** ppEvent);
    static CHciEvent* CreateForEventCode(BYTE bEventCode);

private:
    BYTE m_bEventCode;
};

class __declspec(dllexport) CHciAcl : public CHciBase {
public:
    CHciAcl();
    CHciAcl(WORD wHandle, BYTE bBoundary, BYTE bBroadcast, const BYTE* pbData, WORD cbData);
    PARLEX_DECLARE_NAME();
    DWORD Serialize(SArchive& ar) override;
    DWORD GetPacketKind() const override { return HCI_PACKET_ACL; }

    WORD GetConnectionHandle() const { return m_wHandle; }  // 12 bits
    BYTE GetPacketBoundaryFlag() const { return m_bBoundary; }
    BYTE GetBroadcastFlag() const { return m_bBroadcast; }
    void SetConnectionHandle(WORD wHandle) { m_wHandle = wHandle & 0x0FFF; }
    void SetPacketBoundaryFlag(BYTE b) { m_bBoundary = b & 3; }
    void SetBroadcastFlag(BYTE b) { m_bBroadcast = b & 3; }
    WORD GetDataLength() const { return static_cast<WORD>(m_data.size()); }
    const BYTE* GetData() const { return m_data.data(); }
    BOOL SetData(const BYTE* pbData, DWORD cbData);  // at most 65535 bytes

private:
    WORD m_wHandle;
    BYTE m_bBoundary;
    BYTE m_bBroadcast;
    std::vector<BYTE> m_data;
};

class __declspec(dllexport) CHciSco : public CHciBase {
public:
    CHciSco();
    CHciSco(WORD wHandle, const BYTE* pbData, BYTE cbData);
    PARLEX_DECLARE_NAME();
    DWORD Serialize(SArchive& ar) override;
    DWORD GetPacketKind() const override { return HCI_PACKET_SCO; }

    WORD GetConnectionHandle() const { return m_wHandle; }
    BYTE GetPacketStatusFlag() const { return m_bStatus; }
    void SetConnectionHandle(WORD wHandle) { m_wHandle = wHandle & 0x0FFF; }
    void SetPacketStatusFlag(BYTE b) { m_bStatus = b & 3; }
    BYTE GetDataLength() const { return static_cast<BYTE>(m_data.size()); }
    const BYTE* GetData() const { return m_data.data(); }
    BOOL SetData(const BYTE* pbData, DWORD cbData);  // at most 255 bytes

private:
    WORD m_wHandle;
    BYTE m_bStatus;
    std::vector<BYTE> m_data;
};

// ---- Typed command and event classes ---------------------------------------
// Each table row: class, opcode or event code, fixed parameter length (the
// minimum for variable-length events). The factories and the classes'
// constructors come from these tables.
// clang-format off
#define PARLEX_HCI_COMMANDS(X) \
    X(CHciInquiryCommand, 0x0401, 5) \
    X(CHciInquiryCancelCommand, 0x0402, 0) \
    X(CHciCreateConnectionCommand, 0x0405, 13) \
    X(CHciDisconnectCommand, 0x0406, 3) \
    X(CHciAcceptConnectionRequestCommand, 0x0409, 7) \
    X(CHciRejectConnectionRequestCommand, 0x040A, 7) \
    X(CHciLinkKeyRequestReplyCommand, 0x040B, 22) \
    X(CHciLinkKeyRequestNegativeReplyCommand, 0x040C, 6) \
    X(CHciPinCodeRequestReplyCommand, 0x040D, 23) \
    X(CHciPinCodeRequestNegativeReplyCommand, 0x040E, 6) \
    X(CHciAuthenticationRequestedCommand, 0x0411, 2) \
    X(CHciRemoteNameRequestCommand, 0x0419, 10) \
    X(CHciResetCommand, 0x0C03, 0) \
    X(CHciWriteLocalNameCommand, 0x0C13, HCI_MAX_NAME) \
    X(CHciReadLocalNameCommand, 0x0C14, 0) \
    X(CHciWriteScanEnableCommand, 0x0C1A, 1) \
    X(CHciWriteAuthenticationEnableCommand, 0x0C20, 1) \
    X(CHciWriteClassOfDeviceCommand, 0x0C24, 3) \
    X(CHciReadLocalVersionInformationCommand, 0x1001, 0) \
    X(CHciReadBdAddrCommand, 0x1009, 0)
// clang-format on

// clang-format off
#define PARLEX_HCI_EVENTS(X) \
    X(CHciInquiryCompleteEvent, 0x01, 1) \
    X(CHciInquiryResultEvent, 0x02, 1) \
    X(CHciConnectionCompleteEvent, 0x03, 11) \
    X(CHciConnectionRequestEvent, 0x04, 10) \
    X(CHciDisconnectionCompleteEvent, 0x05, 4) \
    X(CHciAuthenticationCompleteEvent, 0x06, 3) \
    X(CHciRemoteNameRequestCompleteEvent, 0x07, 7 + HCI_MAX_NAME) \
    X(CHciEncryptionChangeEvent, 0x08, 4) \
    X(CHciCommandCompleteEvent, 0x0E, 3) \
    X(CHciCommandStatusEvent, 0x0F, 4) \
    X(CHciHardwareErrorEvent, 0x10, 1) \
    X(CHciNumberOfCompletedPacketsEvent, 0x13, 1) \
    X(CHciPinCodeRequestEvent, 0x16, 6) \
    X(CHciLinkKeyRequestEvent, 0x17, 6) \
    X(CHciLinkKeyNotificationEvent, 0x18, 22)
// clang-format on

// Field accessors over the parameter bytes.
#define PARLEX_HCI_BYTE(Name, Offset)                           \
    BYTE Get##Name() const { return GetParameterByte(Offset); } \
    void Set##Name(BYTE bValue) { SetParameterByte(Offset, bValue); }
#define PARLEX_HCI_WORD(Name, Offset)                           \
    WORD Get##Name() const { return GetParameterWord(Offset); } \
    void Set##Name(WORD wValue) { SetParameterWord(Offset, wValue); }
#define PARLEX_HCI_ADDRESS(Name, Offset)                                 \
    CBdAddress Get##Name() const { return GetParameterAddress(Offset); } \
    void Set##Name(const CBdAddress& a) { SetParameterAddress(Offset, a); }
#define PARLEX_HCI_CLASS_OF_DEVICE(Name, Offset)                                                    \
    CHciClassOfDevice Get##Name() const { return CHciClassOfDevice(GetParameterDword(Offset, 3)); } \
    void Set##Name(const CHciClassOfDevice& c) { SetParameterDword(Offset, c.GetValue(), 3); }
#define PARLEX_HCI_BYTES(Name, Offset, Length)                           \
    const BYTE* Get##Name() const { return GetParameters() + (Offset); } \
    void Set##Name(const BYTE* pb) { SetParameterBytes(Offset, pb, Length); }
#define PARLEX_HCI_TEXT(Name, Offset)                                                                         \
    DWORD Get##Name(LPWSTR psz, DWORD cch) const { return GetParameterText(Offset, HCI_MAX_NAME, psz, cch); } \
    void Set##Name(LPCWSTR psz) { SetParameterText(Offset, HCI_MAX_NAME, psz); }

#define PARLEX_HCI_COMMAND_CLASS(Class) \
public:                                 \
    Class();                            \
    PARLEX_DECLARE_NAME();
#define PARLEX_HCI_EVENT_CLASS(Class) PARLEX_HCI_COMMAND_CLASS(Class)

class __declspec(dllexport) CHciInquiryCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciInquiryCommand)
    CHciLap GetLap() const { return CHciLap(GetParameterDword(0, 3)); }
    void SetLap(const CHciLap& lap) { SetParameterDword(0, lap.GetValue(), 3); }
    PARLEX_HCI_BYTE(InquiryLength, 3)
    PARLEX_HCI_BYTE(NumResponses, 4)
};
class __declspec(dllexport) CHciInquiryCancelCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciInquiryCancelCommand)
};
class __declspec(dllexport) CHciCreateConnectionCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciCreateConnectionCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_WORD(PacketType, 6)
    PARLEX_HCI_BYTE(PageScanRepetitionMode, 8)
    PARLEX_HCI_BYTE(PageScanMode, 9)
    PARLEX_HCI_WORD(ClockOffset, 10)
    PARLEX_HCI_BYTE(AllowRoleSwitch, 12)
};
class __declspec(dllexport) CHciDisconnectCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciDisconnectCommand)
    PARLEX_HCI_WORD(ConnectionHandle, 0)
    PARLEX_HCI_BYTE(Reason, 2)
};
class __declspec(dllexport) CHciAcceptConnectionRequestCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciAcceptConnectionRequestCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTE(Role, 6)
};
class __declspec(dllexport) CHciRejectConnectionRequestCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciRejectConnectionRequestCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTE(Reason, 6)
};
class __declspec(dllexport) CHciLinkKeyRequestReplyCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciLinkKeyRequestReplyCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTES(LinkKey, 6, 16)
};
class __declspec(dllexport) CHciLinkKeyRequestNegativeReplyCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciLinkKeyRequestNegativeReplyCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
};
class __declspec(dllexport) CHciPinCodeRequestReplyCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciPinCodeRequestReplyCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTE(PinCodeLength, 6)
    PARLEX_HCI_BYTES(PinCode, 7, 16)
};
class __declspec(dllexport) CHciPinCodeRequestNegativeReplyCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciPinCodeRequestNegativeReplyCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
};
class __declspec(dllexport) CHciAuthenticationRequestedCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciAuthenticationRequestedCommand)
    PARLEX_HCI_WORD(ConnectionHandle, 0)
};
class __declspec(dllexport) CHciRemoteNameRequestCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciRemoteNameRequestCommand)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTE(PageScanRepetitionMode, 6)
    PARLEX_HCI_BYTE(PageScanMode, 7)
    PARLEX_HCI_WORD(ClockOffset, 8)
};
class __declspec(dllexport) CHciResetCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciResetCommand)
};
class __declspec(dllexport) CHciWriteLocalNameCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciWriteLocalNameCommand)
    PARLEX_HCI_TEXT(LocalName, 0)
};
class __declspec(dllexport) CHciReadLocalNameCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciReadLocalNameCommand)
};
class __declspec(dllexport) CHciWriteScanEnableCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciWriteScanEnableCommand)
    PARLEX_HCI_BYTE(ScanEnable, 0)
};
class __declspec(dllexport) CHciWriteAuthenticationEnableCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciWriteAuthenticationEnableCommand)
    PARLEX_HCI_BYTE(AuthenticationEnable, 0)
};
class __declspec(dllexport) CHciWriteClassOfDeviceCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciWriteClassOfDeviceCommand)
    PARLEX_HCI_CLASS_OF_DEVICE(ClassOfDevice, 0)
};
class __declspec(dllexport) CHciReadLocalVersionInformationCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciReadLocalVersionInformationCommand)
};
class __declspec(dllexport) CHciReadBdAddrCommand : public CHciCommand {
    PARLEX_HCI_COMMAND_CLASS(CHciReadBdAddrCommand)
};

class __declspec(dllexport) CHciInquiryCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciInquiryCompleteEvent)
    PARLEX_HCI_BYTE(Status, 0)
};
// Responses are grouped per parameter, as on the wire: all addresses, then
// all page scan repetition modes, and so on.
class __declspec(dllexport) CHciInquiryResultEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciInquiryResultEvent)
    PARLEX_HCI_BYTE(NumResponses, 0)
    // 0 when index is outside the responses that the parameters hold.
    BOOL GetResponse(DWORD dwIndex, HcmInquiryResult* pResult) const;
    // At most 18 responses fit the parameters; more is refused.
    BOOL SetResponses(const HcmInquiryResult* pResults, DWORD cResults);
};
class __declspec(dllexport) CHciConnectionCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciConnectionCompleteEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_WORD(ConnectionHandle, 1)
    PARLEX_HCI_ADDRESS(Address, 3)
    PARLEX_HCI_BYTE(LinkType, 9)
    PARLEX_HCI_BYTE(EncryptionMode, 10)
};
class __declspec(dllexport) CHciConnectionRequestEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciConnectionRequestEvent)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_CLASS_OF_DEVICE(ClassOfDevice, 6)
    PARLEX_HCI_BYTE(LinkType, 9)
};
class __declspec(dllexport) CHciDisconnectionCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciDisconnectionCompleteEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_WORD(ConnectionHandle, 1)
    PARLEX_HCI_BYTE(Reason, 3)
};
class __declspec(dllexport) CHciAuthenticationCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciAuthenticationCompleteEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_WORD(ConnectionHandle, 1)
};
class __declspec(dllexport) CHciRemoteNameRequestCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciRemoteNameRequestCompleteEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_ADDRESS(Address, 1)
    PARLEX_HCI_TEXT(RemoteName, 7)
};
class __declspec(dllexport) CHciEncryptionChangeEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciEncryptionChangeEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_WORD(ConnectionHandle, 1)
    PARLEX_HCI_BYTE(EncryptionEnable, 3)
};
// Return parameters follow the 3-byte head.
class __declspec(dllexport) CHciCommandCompleteEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciCommandCompleteEvent)
    PARLEX_HCI_BYTE(NumHciCommandPackets, 0)
    PARLEX_HCI_WORD(CommandOpCode, 1)
    DWORD GetReturnParameterLength() const { return GetParameterLength() > 3 ? GetParameterLength() - 3 : 0; }
    const BYTE* GetReturnParameters() const { return GetParameters() + 3; }
    BOOL SetReturnParameters(const BYTE* pb, DWORD cb);  // at most 252 bytes
};
class __declspec(dllexport) CHciCommandStatusEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciCommandStatusEvent)
    PARLEX_HCI_BYTE(Status, 0)
    PARLEX_HCI_BYTE(NumHciCommandPackets, 1)
    PARLEX_HCI_WORD(CommandOpCode, 2)
};
class __declspec(dllexport) CHciHardwareErrorEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciHardwareErrorEvent)
    PARLEX_HCI_BYTE(HardwareCode, 0)
};
// Handles and counts are grouped per parameter, as on the wire.
class __declspec(dllexport) CHciNumberOfCompletedPacketsEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciNumberOfCompletedPacketsEvent)
    PARLEX_HCI_BYTE(NumberOfHandles, 0)
    WORD GetHandle(DWORD i) const { return GetParameterWord(1 + 2 * i); }
    WORD GetCompletedPackets(DWORD i) const { return GetParameterWord(1 + 2 * GetNumberOfHandles() + 2 * i); }
    BOOL SetEntries(const WORD* pwHandles, const WORD* pwCounts, DWORD cEntries);  // at most 63
};
class __declspec(dllexport) CHciPinCodeRequestEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciPinCodeRequestEvent)
    PARLEX_HCI_ADDRESS(Address, 0)
};
class __declspec(dllexport) CHciLinkKeyRequestEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciLinkKeyRequestEvent)
    PARLEX_HCI_ADDRESS(Address, 0)
};
class __declspec(dllexport) CHciLinkKeyNotificationEvent : public CHciEvent {
    PARLEX_HCI_EVENT_CLASS(CHciLinkKeyNotificationEvent)
    PARLEX_HCI_ADDRESS(Address, 0)
    PARLEX_HCI_BYTES(LinkKey, 6, 16)
};
