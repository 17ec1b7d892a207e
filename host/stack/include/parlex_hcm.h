// The host-controller-manager link: device discovery and name resolution
// for a program. GetHcmInterface hands out a link object and an event sink
// that the caller implements; the link calls the sink's event operations
// on the stack's own threads, never after ReleaseHcmInterface has returned.
#pragma once

#include <windows.h>

#include "parlex_address.h"
#include "parlex_hci.h"

// Results of the link's operations besides the stack's own codes.
#define HCM_ERR_NOT_REGISTERED 3420  // RegisterClient has not been called

// The caller's event sink: 26 event operations after the destructor, in
// this order. Each answers 0 and does nothing unless overridden. Statuses
// are HCI error codes (0 success, 0x04 page timeout, ...).
class __declspec(dllexport) HcmEventSink {
public:
    virtual ~HcmEventSink();
    virtual DWORD OnInquiryResult(const HcmInquiryResult* pResult);                                    // 1
    virtual DWORD OnConnectionComplete(BYTE bStatus, WORD wHandle, const BD_ADDR* pAddress);           // 2
    virtual DWORD OnConnectionRequest(const BD_ADDR* pAddress, const CHciClassOfDevice* pClass);       // 3
    virtual DWORD OnDisconnectionComplete(BYTE bStatus, WORD wHandle, BYTE bReason);                   // 4
    virtual DWORD OnRemoteName(BYTE bStatus, LPCWSTR pszName);                                         // 5
    virtual DWORD OnAuthenticationComplete(BYTE bStatus, WORD wHandle);                                // 6
    virtual DWORD OnEncryptionChange(BYTE bStatus, WORD wHandle, BYTE bEnabled);                       // 7
    virtual DWORD OnPinCodeRequest(const BD_ADDR* pAddress);                                           // 8
    virtual DWORD OnLinkKeyRequest(const BD_ADDR* pAddress);                                           // 9
    virtual DWORD OnLinkKeyNotification(const BD_ADDR* pAddress, const BYTE* pbKey);                   // 10
    virtual DWORD OnModeChange(BYTE bStatus, WORD wHandle, BYTE bMode, WORD wInterval);                // 11
    virtual DWORD OnRoleChange(BYTE bStatus, const BD_ADDR* pAddress, BYTE bRole);                     // 12
    virtual DWORD OnHardwareError(BYTE bCode);                                                         // 13
    virtual DWORD OnReadLocalNameComplete(DWORD dwStatus, LPCWSTR pszName);                            // 14
    virtual DWORD OnWriteScanEnableComplete(DWORD dwStatus);                                           // 15
    virtual DWORD OnWritePageTimeoutComplete(DWORD dwStatus);                                          // 16
    virtual DWORD OnWriteClassOfDeviceComplete(DWORD dwStatus);                                        // 17
    virtual DWORD OnWriteLocalNameComplete(DWORD dwStatus);                                            // 18
    virtual DWORD OnWriteAuthenticationEnableComplete(DWORD dwStatus);                                 // 19
    virtual DWORD OnWriteEncryptionModeComplete(DWORD dwStatus);                                       // 20
    virtual DWORD OnReadClockOffsetComplete(BYTE bStatus, WORD wHandle, WORD wClockOffset);            // 21
    virtual DWORD OnInquiryCancelComplete(DWORD dwStatus);                                             // 22
    virtual DWORD OnInquiryComplete(DWORD dwStatus, DWORD dwCount, const HcmInquiryResult* pResults);  // 23
    virtual DWORD OnPeriodicInquiryComplete(DWORD dwStatus);                                           // 24
    virtual DWORD OnCommandStatus(DWORD dwStatus, WORD wOpCode);                                       // 25
    virtual DWORD OnQosViolation(WORD wHandle);                                                        // 26
};

// The link. Its operations answer 0 when the request started (the outcome
// arrives on the sink) or an error code. The link is not deleted by its
// holder: ReleaseHcmInterface ends it.
class IHcmLink {
public:
    virtual DWORD UnregisterClient() = 0;  // 0
    // Registers the program as a client of the stack (kind, flags and module
    // name are kept for the record); the other operations need it.
    virtual DWORD RegisterClient(DWORD dwKind, DWORD dwFlags, LPCWSTR pszModule) = 0;  // 1
    virtual DWORD GetLocalDeviceAddress(BD_ADDR* pAddress) = 0;                        // 2
    // Runs an inquiry of dwLength units of 1.28 seconds (1-48) for at most
    // dwMaxResponses devices (0: no limit); results arrive through
    // OnInquiryResult, one per device, and OnInquiryComplete.
    virtual DWORD Inquiry(CHciLap* pLap, DWORD dwLength, DWORD dwMaxResponses, DWORD dwReserved1, DWORD dwReserved2,
                          LONG lReserved3, LONG lReserved4) = 0;    // 3
    virtual DWORD InquiryCancel() = 0;                              // 4
    virtual DWORD WriteScanEnable(BYTE bScanEnable) = 0;            // 5 -> sink 15
    virtual DWORD WriteAuthenticationEnable(BYTE bEnable) = 0;      // 6 -> sink 19
    virtual DWORD GetLocalName(LPWSTR pszName, DWORD cchName) = 0;  // 7
    // Asks a device for its name; the answer arrives through OnRemoteName.
    // The name buffer is the caller's and is not written by the link.
    virtual DWORD RemoteNameRequest(const BD_ADDR* pAddress, LPWSTR pszName, BYTE bPageScanRepetitionMode,
                                    BYTE bPageScanMode, WORD wClockOffset, LONG lReserved1,
                                    LONG lReserved2) = 0;  // 8

protected:
    ~IHcmLink() = default;
};

extern "C" {
// Gives a new link whose events go to pSink; 0, or an error with *ppLink null.
__declspec(dllexport) DWORD GetHcmInterface(IHcmLink** ppLink, HcmEventSink* pSink, DWORD dwReserved);
// Ends a link: its client is unregistered and no event reaches its sink
// after this returns (except one already running on the calling thread).
__declspec(dllexport) DWORD ReleaseHcmInterface(IHcmLink* pLink);
}
