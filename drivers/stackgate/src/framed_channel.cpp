/*
 * Serves one framed request: the message number picks a row of the channel's table, the row's
 * lengths are checked against the caller's buffers, and then the row's handler runs. FramedCall is
 * built after the checks because its constructor copies a whole frame from the input.
 */
#include "framed_channel.h"

#include "hgw_protocol.h"

namespace {

const FramedRow* FindRow(const FramedChannel& channel, DWORD dwMessage) {
    for (size_t i = 0; i < channel.cRows; ++i) {
        if (channel.pRows[i].dwMessage == dwMessage) return &channel.pRows[i];
    }
    return nullptr;
}

}  // namespace

BOOL FramedRequest::ReplyWithoutInterface() {
    if (m_row.dwNoInterfaceReply != 0) call.SetReplyMessage(m_row.dwNoInterfaceReply);
    call.SetStatus(m_channel.dwNoInterfaceStatus);
    // An HCI row with cbReply 24 gives 24 - 20 = 4 zeroed payload bytes here.
    DWORD cbFixed = m_channel.fFixedLengthWithoutInterface ? m_row.cbReply - HGW_FRAME_BYTES : 0;
    memset(call.Payload(), 0, cbFixed);
    call.SetLength(cbFixed);
    return Reply();
}

BOOL HgwServeFramed(const FramedChannel& channel, HgwClient& client, BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut,
                    DWORD* pcbReturned) {
    if (pIn == nullptr || cbIn < HGW_FRAME_BYTES) return HgwFail(ERROR_INVALID_PARAMETER);
    // A null output counts as no room, so a row that replies there fails the room check below.
    if (pOut == nullptr) cbOut = 0;
    const FramedRow* pRow = FindRow(channel, HgwLoad32(pIn));
    if (pRow == nullptr) return TRUE;  // not served here: nothing written, 0 bytes
    if (cbIn < pRow->cbMinIn) return HgwFail(ERROR_INVALID_PARAMETER);
    DWORD cbRoom = pRow->place == ReplyPlace::Input ? cbIn : cbOut;
    if (cbRoom < pRow->cbReply) return HgwFail(ERROR_INSUFFICIENT_BUFFER);

    FramedCall call(pIn, cbIn, pOut, cbOut);
    if (pRow->fOwnsUse) {
        FramedRequest request(channel, client, call, *pRow, nullptr, pcbReturned);
        return pRow->pfnHandle(request);
    }
    // The use stays in scope until the handler has returned, so the interface pointer in the
    // request is valid throughout.
    HgwInterfaceUse use(client, channel.dwInterfaceType);
    FramedRequest request(channel, client, call, *pRow, use.As<void>(), pcbReturned);
    if (!use) return request.ReplyWithoutInterface();
    return pRow->pfnHandle(request);
}
