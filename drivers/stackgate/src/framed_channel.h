// The six framed channels share one way of serving a request: a table of
// message rows says how many input bytes each request reads, how large its
// fixed reply is and where the reply goes; the channel checks the caller's
// buffers against the row before anything reaches the stack, answers
// requests on a client without the channel's interface with the channel's
// status, and hands the rest to the row's handler.
#pragma once

#include <windows.h>

#include <cstddef>

#include "framed_call.h"
#include "hgw_client.h"
#include "hgw_protocol.h"

class FramedRequest;

struct FramedRow {
    DWORD dwMessage;
    DWORD cbMinIn;  // input bytes the request reads (frame included)
    DWORD cbReply;  // fixed reply size where the reply goes (20 + fixed payload)
    ReplyPlace place;
    BOOL fOwnsUse;             // open and close messages: the handler acquires or
                               // releases the interface and takes its own use of it
    DWORD dwNoInterfaceReply;  // message carried without an interface; 0: request + 1
    BOOL (*pfnHandle)(FramedRequest& request);
};

struct FramedChannel {
    DWORD dwInterfaceType;
    DWORD dwNoInterfaceStatus;
    BOOL fFixedLengthWithoutInterface;  // that reply keeps the row's fixed payload length
    const FramedRow* pRows;
    size_t cRows;
};

// What a handler sees: the client, the call with its reply, the interface
// held for the call (null for open messages) and how to answer.
class FramedRequest {
public:
    FramedRequest(const FramedChannel& channel, HgwClient& client, FramedCall& call, const FramedRow& row,
                  void* pInterface, DWORD* pcbReturned)
        : client(client),
          call(call),
          m_channel(channel),
          m_row(row),
          m_pInterface(pInterface),
          m_pcbReturned(pcbReturned) {}

    template <typename T>
    T* Interface() const {
        return static_cast<T*>(m_pInterface);
    }
    // Places the reply where the row says.
    BOOL Reply() { return call.Commit(m_row.place, m_pcbReturned); }
    BOOL ReplyAt(ReplyPlace place) { return call.Commit(place, m_pcbReturned); }
    BOOL ReplyReporting(DWORD cbReported) { return call.CommitReporting(m_row.place, m_pcbReturned, cbReported); }
    DWORD* BytesReturned() const { return m_pcbReturned; }
    // The channel's answer on a client that does not hold its interface.
    BOOL ReplyWithoutInterface();

    HgwClient& client;
    FramedCall& call;

private:
    const FramedChannel& m_channel;
    const FramedRow& m_row;
    void* m_pInterface;
    DWORD* m_pcbReturned;
};

// An open message: acquires the channel's interface and calls op on it. An
// open that fails holds nothing (no close message can follow it). Returns
// the status: the acquire's, the channel's no-interface status when the
// handle holds another channel's interface, or op's.
template <typename I, typename Op>
DWORD HgwOpenChannel(FramedRequest& r, DWORD dwType, DWORD dwNoInterface, Op op) {
    DWORD dwStatus = r.client.Acquire(dwType);
    if (dwStatus == HGW_CLIENT_BAD_TYPE) return dwNoInterface;
    if (dwStatus != HGW_OK) return dwStatus;
    {
        HgwInterfaceUse use(r.client, dwType);
        dwStatus = use ? op(*use.template As<I>()) : dwNoInterface;
    }
    if (dwStatus != HGW_OK) r.client.Release();
    return dwStatus;
}

// A close message: op on the interface, then the release (of the waiter
// keyed by the frame's handle too, when fKeyed). The reply's status is op's
// result when nonzero, else the release's.
template <typename I, typename Op>
BOOL HgwCloseChannel(FramedRequest& r, DWORD dwType, BOOL fKeyed, Op op) {
    DWORD dwStatus;
    {
        HgwInterfaceUse use(r.client, dwType);
        if (!use) return r.ReplyWithoutInterface();
        dwStatus = op(*use.template As<I>());
    }
    DWORD dwRelease = fKeyed ? r.client.Release(r.call.Handle()) : r.client.Release();
    r.call.SetStatus(dwStatus != HGW_OK ? dwStatus : dwRelease);
    return r.Reply();
}

// Serves one request of a framed channel.
BOOL HgwServeFramed(const FramedChannel& channel, HgwClient& client, BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut,
                    DWORD* pcbReturned);
