// The BCSP engine state. Public only so that a host can allocate it (with
// `new _Uartlink` or sizeof); every field belongs to the engine and is read
// and written through the calls of bcsp.h alone.
#pragma once

#include <cstdint>

namespace bcsp {

constexpr int kTaskCount = 10;
constexpr uint16_t kAllTasks = (1u << kTaskCount) - 1;
constexpr int kChannelCount = 16;
constexpr uint32_t kRingSize = 4096;
constexpr int kWindowSlots = 8;

// A wait object is the mask of the tasks waiting on it (bit n = task n).
using WaitObject = uint16_t;

struct Timer {
    WaitObject wait;
    uint32_t deadline;
};

// Singly linked FIFO of packets or requests (both link through `next`).
template <typename T>
struct Fifo {
    T* head;
    T* tail;
    WaitObject wait;
};

struct ByteRing {
    WaitObject wait;
    uint8_t data[kRingSize];
    uint32_t count;
    uint32_t write;      // read index is (write - count) & (kRingSize - 1)
    uint32_t threshold;  // bytes (stored or free) a waiting task needs; 0 = none waits
};

struct Window {
    BcspPacket* slots[kWindowSlots];
    WaitObject toSendWait;  // packets became available for sending
    WaitObject roomWait;    // the window may have room
    uint8_t size;
    uint8_t head;      // oldest unacknowledged
    uint8_t insert;    // slot for the next packet
    uint8_t toSend;    // not yet (re)sent since the last rewind
    uint8_t inWindow;  // unacknowledged
    uint8_t nextToSend;
};

struct Pool {
    WaitObject classWait[2];  // transmit, receive
    Fifo<BcspPacket> free;
    uint8_t inUse[2];
    uint8_t total;
};

struct Encoder {
    uint8_t step;
    const uint8_t* source;
    uint8_t header[4];
    uint8_t crcBytes[2];
    uint16_t left;
    uint16_t crc;
};

struct Decoder {
    uint8_t step;
    BcspPacket* packet;
    uint8_t* destination;
    uint8_t header[4];
    uint8_t crcBytes[2];
    uint16_t left;
    uint16_t crc;
};

}  // namespace bcsp

struct _Uartlink {
    const BcspEnvironment* environment;

    // Hand-over queues, written by any thread under the environment lock.
    bcsp::Fifo<BcspRequest> receiveHandOver;
    bcsp::Fifo<BcspRequest> sendHandOver;

    // Packet queues.
    bcsp::Fifo<BcspPacket> unreliableTx;
    bcsp::Fifo<BcspPacket> reliableTx;    // waiting for a window slot
    bcsp::Fifo<BcspPacket> received;      // from the SLIP decoder
    bcsp::Fifo<BcspPacket> delivery;      // to host buffers
    bcsp::Fifo<BcspPacket> linkReceived;  // link-establishment messages

    BcspPacket* encoding;  // the packet being SLIP-encoded, or null
    bcsp::WaitObject encoderFree;
    bcsp::WaitObject packetReady;

    bcsp::Pool pool;
    bcsp::ByteRing tx;
    bcsp::ByteRing rx;

    const BcspConfig* config;
    uint32_t now;
    uint32_t nextTimer;
    bcsp::Timer resendTimer;
    bcsp::Timer linkTimer;
    bcsp::WaitObject stepStart;  // signalled at every step (retry after a failed allocation)

    bcsp::Window window;

    bcsp::Fifo<BcspRequest> sendList;
    bcsp::Fifo<BcspRequest> receiveLists[bcsp::kChannelCount];
    uint8_t channelFlags[bcsp::kChannelCount];  // written under the lock, read atomically

    bcsp::Encoder encoder;
    bcsp::Decoder decoder;

    bcsp::WaitObject ackNeededWait;
    bcsp::WaitObject linkEstablishedWait;
    uint16_t running;  // bit of the task being run

    BcspPacket ackPacket;  // the bare acknowledgement; never in the pool
    // SYNC RESPONSE and CONF RESPONSE, never in the pool either: a reply must
    // not wait for a transmit descriptor, which may all be waiting for this
    // very peer to finish link establishment.
    BcspPacket linkReplies[2];
    uint8_t linkReplyQueued[2];

    uint16_t blocked;
    uint8_t retries;
    uint8_t rxSeq;            // next sequence number expected from the peer
    uint8_t lastAckRx;        // last acknowledgement number received
    uint8_t txSeq;            // next sequence number to send
    uint8_t linkEstablished;  // written once 0 -> 1, read by any thread
    uint8_t ackNeeded;
    uint8_t linkState;        // 0 shy, 1 curious, 2 garrulous
    uint8_t shutDown;         // written under the lock
    uint32_t txTaken;         // bytes the host has taken from the transmit ring, modulo 2^32
    uint32_t windowFrameEnd;  // txTaken value once the newest reliable frame has been taken
    uint8_t repeatsExpected;  // repeated acknowledgements still due from packets sent before a fast
                              // resend
    uint8_t lastAdvanceBare;  // the last acknowledgement advance came in a bare acknowledgement
};
