// The Btv proxy over Stackgate's Btv channel.
#include "btv_proxy.h"

#include <new>

#include "hgw_protocol.h"

namespace {

// A LocalAlloc buffer for one call.
class CallBuffer {
public:
    // LPTR zeroes the memory, so the spare bytes behind a request record go out as zeros. Data()
    // is null when the allocation failed, and users must test it.
    explicit CallBuffer(DWORD cb) : m_pb(static_cast<BYTE*>(LocalAlloc(LPTR, cb))), m_cb(cb) {}
    ~CallBuffer() {
        if (m_pb != nullptr) LocalFree(m_pb);
    }
    // A copy would free the same block twice.
    CallBuffer(const CallBuffer&) = delete;
    CallBuffer& operator=(const CallBuffer&) = delete;
    BYTE* Data() const { return m_pb; }
    DWORD Size() const { return m_cb; }

private:
    BYTE* m_pb;
    DWORD m_cb;
};

// Covers a null message, a request buffer that could not be allocated and a record that does not
// encode or decode. It cannot be confused with the 651 to 653 and 9601 to 9603 codes.
constexpr DWORD kSerializeFailed = static_cast<DWORD>(-1);

}  // namespace

// ---- HgwDevice --------------------------------------------------------------------
HgwDevice::~HgwDevice() {
    // Closes the handle whatever the open count is. The null test is enough because Open never
    // stores INVALID_HANDLE_VALUE.
    if (m_hDevice != nullptr) CloseHandle(m_hDevice);
}

DWORD HgwDevice::Open() {
    if (m_hDevice == nullptr) {
        HANDLE h = CreateFileW(HGW_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE || h == nullptr) return HGW_DEVICE_OPEN_FAILED;
        m_hDevice = h;
    }
    // Reached only with a valid handle, so a failed open is not counted and the next call tries
    // again.
    ++m_cOpens;
    return 0;
}

DWORD HgwDevice::Close() {
    // A surplus close is harmless because the count stops at 0. After two opens, the first close
    // leaves 1 and keeps the handle; the second reaches 0 and closes it.
    if (m_cOpens > 0) --m_cOpens;
    if (m_cOpens == 0 && m_hDevice != nullptr) {
        CloseHandle(m_hDevice);
        m_hDevice = nullptr;
    }
    return 0;
}

DWORD HgwDevice::Control(DWORD dwCode, BYTE* pbIn, DWORD cbIn, BYTE* pbOut, DWORD cbOut, DWORD* pcbReturned) {
    if (m_hDevice == nullptr) return HGW_DEVICE_NO_HANDLE;
    if (!DeviceIoControl(m_hDevice, dwCode, pbIn, cbIn, pbOut, cbOut, pcbReturned, nullptr))
        return HGW_DEVICE_CONTROL_FAILED;
    return 0;
}

// ---- BtvProxy -----------------------------------------------------------------------
BtvProxy::~BtvProxy() { m_device.Close(); }

DWORD BtvProxy::Open(DWORD* pdwHandle) {
    m_device.Open();
    // The handle is tested in place of the result of Open, so callers see 9601 here and not 651.
    if (m_device.Handle() == nullptr) return BTV_PROXY_NO_HANDLE;
    // Cut to 32 bits, which is enough for a token: the other calls ignore it and use m_device.
    if (pdwHandle != nullptr) *pdwHandle = HandleToUlong(m_device.Handle());
    return 0;
}

DWORD BtvProxy::Close(DWORD) { return m_device.Close(); }

DWORD BtvProxy::Exchange(BtvMessage& request, BYTE* pbReply, DWORD cbReply, DWORD* pcbReply) {
    *pcbReply = 0;
    // Sized from the record itself plus the spare, and the whole buffer is sent, spare included.
    // The reply count is zeroed beforehand, so no early return leaves an old count behind.
    CallBuffer in(request.RecordSize() + BTV_PROXY_REQUEST_SPARE);
    if (in.Data() == nullptr || request.Serialize(BTV_STORE, in.Data(), in.Size(), nullptr) != 0)
        return kSerializeFailed;
    return m_device.Control(IOCTL_HGW_BTV, in.Data(), in.Size(), pbReply, cbReply, pcbReply);
}

DWORD BtvProxy::Send(DWORD, BtvMessage* pMessage) {
    if (pMessage == nullptr) return kSerializeFailed;
    BYTE abReply[BTV_PROXY_SMALL_REPLY];
    DWORD cbReply = 0;
    // Two layers of result: a nonzero value here means the exchange itself failed, and otherwise
    // the status inside the reply is the stack's own answer.
    DWORD dwResult = Exchange(*pMessage, abReply, sizeof abReply, &cbReply);
    if (dwResult != 0) return dwResult;
    // Decoded within the bytes that the driver reported, never beyond.
    BtvMessage reply;
    if (reply.Serialize(BTV_LOAD, abReply, cbReply, nullptr) != 0) return kSerializeFailed;
    // Only the flag and aux are copied back, the two fields that the interface lets the stack
    // write; the rest of the caller's message keeps its contents.
    pMessage->m_bFlag = reply.m_bFlag;
    pMessage->m_dwAux = reply.m_dwAux;
    return reply.m_dwStatus;
}

DWORD BtvProxy::Receive(DWORD, DWORD* pdwType, BtvMessage** ppMessage) {
    // Cleared first, so each failure path below leaves the caller with no message to free.
    if (ppMessage != nullptr) *ppMessage = nullptr;
    BtvMessage request;
    request.m_dwType = BTV_RECEIVE;
    CallBuffer reply(BTV_PROXY_RECEIVE_REPLY);
    if (reply.Data() == nullptr) return BTV_PROXY_NO_MEMORY;
    DWORD cbReply = 0;
    DWORD dwResult = Exchange(request, reply.Data(), reply.Size(), &cbReply);
    if (dwResult != 0) return dwResult;
    // A reply too short for a header is success with no message. Callers must therefore test the
    // pointer and not just the result, and *pdwType is left unwritten.
    if (cbReply < BTV_RECORD_HEADER_BYTES) return 0;  // the stack held nothing
    BtvMessage* pMessage = new (std::nothrow) BtvMessage;
    if (pMessage == nullptr) return BTV_PROXY_NO_MEMORY;
    if (pMessage->Serialize(BTV_LOAD, reply.Data(), cbReply, nullptr) != 0) {
        delete pMessage;
        return kSerializeFailed;
    }
    if (pdwType != nullptr) *pdwType = pMessage->m_dwType;
    // Taken out now, because the message is deleted below when the caller gave no place for it.
    DWORD dwStatus = pMessage->m_dwStatus;
    if (ppMessage != nullptr) {
        *ppMessage = pMessage;
    } else {
        delete pMessage;
    }
    return dwStatus;
}

DWORD BtvProxy::Wait(DWORD, HANDLE hEvent, DWORD) {
    BtvMessage request;
    request.m_dwType = BTV_WAIT;
    // The event travels as a 32-bit value inside the record. The calling thread then blocks in
    // DeviceIoControl until the driver answers.
    request.m_dwValue = HandleToUlong(hEvent);
    BYTE abReply[BTV_PROXY_SMALL_REPLY];
    DWORD cbReply = 0;
    DWORD dwResult = Exchange(request, abReply, sizeof abReply, &cbReply);
    if (dwResult != 0) return dwResult;
    BtvMessage reply;
    if (reply.Serialize(BTV_LOAD, abReply, cbReply, nullptr) != 0) return kSerializeFailed;
    return reply.m_dwStatus;
}

LONG CreateBtvProxy(IBtv** ppProxy) {
    if (ppProxy == nullptr) return -1;
    *ppProxy = new (std::nothrow) BtvProxy;
    return *ppProxy != nullptr ? 0 : -1;
}
