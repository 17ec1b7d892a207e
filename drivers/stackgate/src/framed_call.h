// One request on a framed channel: bounded reads from the caller's input
// and a reply built aside, then placed into the caller's buffer only when
// it fits. Every byte of the caller's buffers is untrusted; nothing is read
// or written outside the lengths the caller passed.
#pragma once

#include <windows.h>

#include "hgw_protocol.h"

// Where a reply goes.
enum class ReplyPlace { Input, Output };

class FramedCall {
public:
    FramedCall(BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut);

    // ---- The request (offsets from the frame start; callers checked the
    // row's minimum input length, so fixed offsets are in range) ----
    DWORD Message() const { return HgwLoad32(m_pIn); }
    DWORD Handle() const { return HgwLoad32(m_pIn + 12); }
    DWORD InLength() const { return m_cbIn; }
    DWORD OutLength() const { return m_cbOut; }
    BYTE In8(DWORD off) const { return m_pIn[off]; }
    WORD In16(DWORD off) const { return HgwLoad16(m_pIn + off); }
    DWORD In32(DWORD off) const { return HgwLoad32(m_pIn + off); }
    const BYTE* InBytes(DWORD off) const { return m_pIn + off; }
    // Bytes of the input from off to its end (0 when off is beyond it).
    DWORD InBytesFrom(DWORD off) const { return off < m_cbIn ? m_cbIn - off : 0; }

    // ---- The reply, built in a scratch copy of the request's frame ----
    void SetReplyMessage(DWORD message) { HgwStore32(m_reply, message); }
    void SetStatus(DWORD status) { HgwStore32(m_reply + 8, status); }
    DWORD Status() const { return HgwLoad32(m_reply + 8); }
    void SetHandle(DWORD handle) { HgwStore32(m_reply + 12, handle); }
    void SetParamCount(DWORD count) { HgwStore32(m_reply + 4, count); }
    // Payload length; the reply's size is 20 + this.
    void SetLength(DWORD length) { HgwStore32(m_reply + 16, length); }
    DWORD Length() const { return HgwLoad32(m_reply + 16); }
    BYTE* Payload() { return m_reply + HGW_PAYLOAD; }
    void Put16(DWORD payloadOff, WORD v) { HgwStore16(Payload() + payloadOff, v); }
    void Put32(DWORD payloadOff, DWORD v) { HgwStore32(Payload() + payloadOff, v); }
    // A reply of `words` u16 values at 20, 22, ...: the length is set to match.
    void PutWords(const WORD* values, DWORD count);

    // Places the reply (20 + Length() bytes) into the input or the output
    // buffer and reports its size as the bytes returned. FALSE with
    // ERROR_INSUFFICIENT_BUFFER, nothing written, when it does not fit.
    BOOL Commit(ReplyPlace place, DWORD* pcbReturned);
    // The same with bytes returned left at 0 (the L2CAP event wait's rule)
    // or set to a chosen value.
    BOOL CommitReporting(ReplyPlace place, DWORD* pcbReturned, DWORD cbReported);

    // Writes only the 20-byte frame and reports cbReported bytes (at most the
    // larger buffer's length).
    BOOL CommitFrame(ReplyPlace place, DWORD* pcbReturned, DWORD cbReported);

    // Whether a reply of this size fits where it goes.
    BOOL Fits(ReplyPlace place, DWORD size) const { return size <= (place == ReplyPlace::Input ? m_cbIn : m_cbOut); }
    BYTE* OutBuffer() { return m_pOut; }

private:
    BYTE* m_pIn;
    DWORD m_cbIn;
    BYTE* m_pOut;
    DWORD m_cbOut;
    BYTE m_reply[HGW_FRAME_BYTES + HGW_MAX_PAYLOAD];
};

// Answers a request that cannot be served as asked: FALSE with the error.
BOOL HgwFail(DWORD error);
