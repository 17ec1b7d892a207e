// BCSP engine: the BlueCore Serial Protocol between a host and a radio over a
// byte stream (SLIP framing, header checksum and CRC, reliable sequenced
// channel with window and resend, link establishment, sixteen channels).
//
// The engine calls no operating-system service. A host owns it: it allocates
// the state, gives it the time in every BcspStep, moves bytes between the two
// byte rings and the line, and supplies the environment table (memory, lock,
// wake-up, link failure). Only one thread steps the engine and moves ring
// bytes; requests and channel opens may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct _Uartlink;
struct BcspRequest;
struct BcspPacket;

// Completion statuses; a request's `state` is kBcspQueued while the engine holds it.
enum : uint32_t {
    kBcspDone = 0,       // sent (taken over or acknowledged), or buffer filled
    kBcspQueued = 1,     // owned by the engine
    kBcspTruncated = 2,  // received payload was longer than the buffer and was cut
    kBcspAborted = 3,    // BcspShutdown
};

typedef void (*BcspCompletion)(BcspRequest* request, uint32_t status, void* context);

// A send request or a receive buffer, owned by the host. The engine links it
// and calls its completion exactly once.
struct BcspRequest {
    BcspRequest* next;
    uint8_t* data;
    BcspCompletion completion;
    void* context;
    uint32_t state;
    uint16_t length;  // bytes to send / buffer size; on receive completion, bytes delivered
    uint8_t channel;
};

// Packet descriptor. The host hands descriptors to the pool with BcspAddPacket;
// the engine owns them from then on and returns them through the environment's
// freePacket slot in BcspShutdown.
struct BcspPacket {
    BcspPacket* next;
    BcspRequest* request;  // the send request carried (zero-copy channels), or null
    uint32_t header;       // the 4 wire header bytes, byte 0 in bits 0-7
    uint8_t* payload;
    uint8_t ownsPayload;  // payload came from the environment's alloc slot
};

// Host callbacks. With the default table, payloads use malloc/free and
// descriptors are released with `delete` (so they must come from `new BcspPacket`).
struct BcspEnvironment {
    void* (*alloc)(void* user, size_t size);
    void (*free)(void* user, void* pointer);
    void (*lock)(void* user);
    void (*unlock)(void* user);
    void (*wake)(void* user);
    void (*linkFailure)(void* user);
    void (*freePacket)(void* user, BcspPacket* packet);
    uint32_t timeMask;
    void* userData;
};

// Protocol timing and options. The engine attaches its own constant record
// (250, 20, 300, 300, window 4, no CRC, resend on the timer alone);
// BcspSetConfig may replace it.
struct BcspConfig {
    uint32_t resendTimeout;  // time units (milliseconds in this system)
    uint32_t retryLimit;     // resend expiries in a row before a link-failure report; 0 = never
    uint32_t tShy;           // SYNC period while shy
    uint32_t tConf;          // CONF period while curious
    uint8_t windowSize;      // 1 to 7
    uint8_t sendCrc;         // nonzero: every sent packet carries a CRC
    // Nonzero: resends follow the line. (1) A bare acknowledgement that
    // repeats the last number while packets are outstanding (the peer got a
    // later packet, not the oldest) resends the window at once; only while the
    // peer acknowledges with bare acknowledgements, and the repeats that
    // packets already sent will still cause are not taken as new losses.
    // (2) The resend timer does not rewind while the newest window frame is
    // still in the transmit ring: the peer cannot have seen it yet. Expiries
    // still count towards the link-failure report.
    uint8_t adaptiveResend;
};

// A channel handle filled by BcspOpenChannel.
struct BcspChannel {
    _Uartlink* engine;
    uint8_t channel;
};

#include "bcsp_state.h"  // the engine state record, so that the host can allocate it

// Set-up. Calling order: BcspInit; optionally BcspSetEnvironment (the table
// must outlive the engine); BcspAddPacket once per pool descriptor; then steps.
void BcspInit(_Uartlink* engine);
const BcspEnvironment* BcspDefaultEnvironment();
const BcspConfig* BcspDefaultConfig();
const BcspEnvironment* BcspGetEnvironment(const _Uartlink* engine);
void BcspSetEnvironment(_Uartlink* engine, const BcspEnvironment* environment);
void BcspSetConfig(_Uartlink* engine, const BcspConfig* config);  // before the first step
void BcspAddPacket(_Uartlink* engine, BcspPacket* packet);

// Channels and requests (any thread). Channels 2 to 15 may be opened;
// 0 (acknowledgements) and 1 (link establishment) belong to the engine.
// Returns 1, or 0 when the channel is already open or out of range.
int BcspOpenChannel(BcspChannel* handle, _Uartlink* engine, uint8_t channel, int reliable, int copy);
void BcspInitRequest(BcspRequest* request, uint8_t* data, uint16_t length, BcspCompletion completion, void* context);
void BcspSetRequestBuffer(BcspRequest* request, uint8_t* data, uint16_t length);
// Both return 1 when the engine took the request, 0 when it refused it (a send
// longer than 4095 bytes, or an engine that is shutting down): the request
// stays the caller's and its completion is not called.
int BcspSubmitSend(const BcspChannel* handle, BcspRequest* request);
int BcspPostReceive(const BcspChannel* handle, BcspRequest* request);

// Pump thread only.
uint32_t BcspStep(_Uartlink* engine, uint32_t now);  // returns the time of the next timer
bool BcspAllTasksBlocked(const _Uartlink* engine);
bool BcspLinkEstablished(const _Uartlink* engine);  // any thread
uint32_t BcspTxBytesAvailable(const _Uartlink* engine);
void BcspTakeTxBytes(_Uartlink* engine, uint8_t* buffer, uint32_t count);  // count <= available
uint32_t BcspRxRoom(const _Uartlink* engine);
void BcspGiveRxBytes(_Uartlink* engine, const uint8_t* buffer, uint32_t count);  // count <= room

// Completes every outstanding request with kBcspAborted and hands every pool
// descriptor to the environment's freePacket slot. Call once, after the pump
// has stopped stepping; the engine is not stepped again.
void BcspShutdown(_Uartlink* engine);
