#include "framed_call.h"

FramedCall::FramedCall(BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut)
    : m_pIn(pIn), m_cbIn(cbIn), m_pOut(pOut), m_cbOut(cbOut) {
    // A reply reuses the request's frame: the parameter count and the handle
    // stay as the request had them unless the handler sets them.
    memcpy(m_reply, pIn, HGW_FRAME_BYTES);
    SetReplyMessage(Message() + 1);
    SetStatus(HGW_OK);
    SetLength(0);
}

void FramedCall::PutWords(const WORD* values, DWORD count) {
    for (DWORD i = 0; i < count; ++i) Put16(2 * i, values[i]);
    SetLength(2 * count);
}

BOOL FramedCall::Commit(ReplyPlace place, DWORD* pcbReturned) {
    return CommitReporting(place, pcbReturned, HGW_FRAME_BYTES + Length());
}

BOOL FramedCall::CommitReporting(ReplyPlace place, DWORD* pcbReturned, DWORD cbReported) {
    DWORD cbReply = HGW_FRAME_BYTES + Length();
    if (cbReply > sizeof m_reply || !Fits(place, cbReply)) return HgwFail(ERROR_INSUFFICIENT_BUFFER);
    BYTE* pDest = place == ReplyPlace::Input ? m_pIn : m_pOut;
    if (pDest == nullptr) return HgwFail(ERROR_INVALID_PARAMETER);
    memcpy(pDest, m_reply, cbReply);
    if (pcbReturned != nullptr) *pcbReturned = cbReported;
    return TRUE;
}

BOOL FramedCall::CommitFrame(ReplyPlace place, DWORD* pcbReturned, DWORD cbReported) {
    if (!Fits(place, HGW_FRAME_BYTES)) return HgwFail(ERROR_INSUFFICIENT_BUFFER);
    BYTE* pDest = place == ReplyPlace::Input ? m_pIn : m_pOut;
    memcpy(pDest, m_reply, HGW_FRAME_BYTES);
    // The reported bytes may lie in the other buffer (319 puts its data in
    // the output while its frame goes over the request).
    DWORD cbRoom = m_cbIn > m_cbOut ? m_cbIn : m_cbOut;
    if (pcbReturned != nullptr) *pcbReturned = cbReported < cbRoom ? cbReported : cbRoom;
    return TRUE;
}

BOOL HgwFail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
