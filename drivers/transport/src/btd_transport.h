// Uartlink's transport object: the packet queues the stack reads, the named
// events, the serial port object with its BCSP engine, and the SCO thread.
// Packet kinds map onto BCSP channels: commands and events 5, ACL 6, SCO 7
// (through ScoSar), vendor commands 2.
#pragma once

#include <windows.h>

#include "bcsp.h"
#include "packet_ring.h"
#include "sco_sar.h"
#include "win32_bcsp.h"

#define BTD_LINK_TIMEOUT 11000
#define BTD_SCO_SEND_TIMEOUT 2000
#define BTD_SEND_MAX 4095  // the BCSP length field

// The sixteen BCSP channel handles of the link.
struct ChannelTable {
    _Uartlink* engine;
    BcspChannel channels[16];
    BOOL open[16];
};

class BtdTransport : public ScoPath {
public:
    BtdTransport();
    virtual ~BtdTransport();
    BtdTransport(const BtdTransport&) = delete;
    BtdTransport& operator=(const BtdTransport&) = delete;

    // IOCTL_BTD_OPEN: events, queues, SCO thread, serial port and link.
    DWORD Open(LPCWSTR names[4]);
    DWORD Send(const BYTE* data, DWORD length, DWORD kind);
    DWORD Read(BYTE* buffer, DWORD* length, DWORD kind);
    // Ends waits of calls in progress (the link is closing).
    void Abort();
    void Shutdown();

    DWORD Deliver(const BYTE* block, DWORD length) override;
    DWORD Send(const BYTE* packet, DWORD length) override;

private:
    // One receive channel: a staging buffer posted to the engine, and where
    // its completed packets go. A packet that finds its queue full waits in
    // the staging buffer (the channel is "parked") until a read makes room,
    // which posts the buffer again: the engine delivers in order, so until
    // then all reception waits.
    struct ReceivePath {
        BtdTransport* owner;
        BYTE channel;
        BcspRequest* request;
        BYTE* staging;
        DWORD stagingSize;
        PacketRing* ring;  // NULL: SCO, which goes to ScoSar
        BOOL parked;
        DWORD parkOrder;  // when it parked: paths sharing a ring resume oldest first
    };
    enum { kPathVendor, kPathEvents, kPathAcl, kPathSco, kPathCount };

    DWORD CreateObjects(LPCWSTR names[4]);
    DWORD StartLink();
    DWORD ReadTransportConfig(LPWSTR port, LPWSTR settings, LPWSTR processKey);
    DWORD OpenChannels();
    DWORD PostReceiveBuffers();
    void Repost(ReceivePath* path);
    BOOL StoreLocked(ReceivePath* path, DWORD length);
    ReceivePath* OldestParkedLocked(const PacketRing* ring);
    void Unpark(PacketRing* ring);
    static void ReceiveDone(BcspRequest* request, uint32_t status, void* context);
    static void SendDone(BcspRequest* request, uint32_t status, void* context);
    static void ScoSendDone(BcspRequest* request, uint32_t status, void* context);

    HANDLE m_hciEvent;
    HANDLE m_aclEvent;
    HANDLE m_scoEvent;
    HANDLE m_scoSemaphore;  // 1 of 1: one SCO fragment in the engine at a time
    HANDLE m_scoBlockEvent;
    HANDLE m_vendorEvent;  // "MGMT_HC_EVENT": a vendor reply arrived
    BYTE* m_reassembly;    // channel 7's receive buffer
    PacketRing m_events;
    PacketRing m_acl;
    PacketRing m_scoBlocks;
    Win32BCSP m_port;
    ScoSar m_sar;
    ChannelTable m_table;
    ReceivePath m_paths[kPathCount];
    BOOL m_linkUp;
    BOOL m_shutDown;
    DWORD m_parkCount;  // written on the pump thread only
};
