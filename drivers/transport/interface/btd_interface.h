// The transport interface: the only path between the Bluetooth stack and a
// host-controller transport driver (Uartlink, Slotwire, Cfwire). Every
// transport is a stream driver with the prefix BTD_; HCI traffic moves only
// through BTD_IOControl with the codes below (METHOD_NEITHER: the driver gets
// the caller's buffers as they are).
#pragma once

#include <windows.h>

// ---- Control codes ------------------------------------------------------------
#define FILE_DEVICE_BTD 0xA710
#define BTD_CTL_CODE(n) CTL_CODE(FILE_DEVICE_BTD, (n), METHOD_NEITHER, FILE_ANY_ACCESS)

#define IOCTL_BTD_OPEN BTD_CTL_CODE(1)            // in: BtdOpenRecord (exactly 200 bytes)
#define IOCTL_BTD_SEND_COMMAND BTD_CTL_CODE(2)    // in: one HCI command packet
#define IOCTL_BTD_SEND_ACL BTD_CTL_CODE(3)        // in: one ACL data packet
#define IOCTL_BTD_SEND_SCO BTD_CTL_CODE(4)        // in: one SCO data packet
#define IOCTL_BTD_READ_EVENT BTD_CTL_CODE(5)      // out: the oldest HCI event
#define IOCTL_BTD_READ_ACL BTD_CTL_CODE(6)        // out: the oldest ACL packet
#define IOCTL_BTD_READ_SCO BTD_CTL_CODE(7)        // out: the oldest SCO packet
#define IOCTL_BTD_FREE_BUFFER BTD_CTL_CODE(8)     // in: a buffer the driver handed out
#define IOCTL_BTD_GET_STATISTICS BTD_CTL_CODE(9)  // out: BtdStatistics
#define IOCTL_BTD_READ_EVENTS BTD_CTL_CODE(10)    // out: as many whole HCI events as fit
#define IOCTL_BTD_READ_ACLS BTD_CTL_CODE(11)      // out: as many whole ACL packets as fit
#define IOCTL_BTD_SEND_SAR_SCO BTD_CTL_CODE(12)   // in: one SCO block
#define IOCTL_BTD_READ_SAR_SCO BTD_CTL_CODE(13)   // out: as many whole SCO blocks as fit
static_assert(IOCTL_BTD_OPEN == 0xA7100007);
static_assert(IOCTL_BTD_GET_STATISTICS == 0xA7100027);
static_assert(IOCTL_BTD_READ_SAR_SCO == 0xA7100037);

// ---- Open record ----------------------------------------------------------------
// Four event names of 25 UTF-16 characters each. The driver opens the events
// by these names (auto-reset) and sets one whenever it queues a packet of its
// kind; the caller waits on the same names.
#define BTD_EVENT_NAME_CHARS 25
typedef struct _BtdOpenRecord {
    WCHAR hciEvent[BTD_EVENT_NAME_CHARS];  // an HCI event is queued
    WCHAR aclData[BTD_EVENT_NAME_CHARS];   // an ACL packet is queued
    WCHAR scoData[BTD_EVENT_NAME_CHARS];   // an SCO packet is queued
    WCHAR scoBlock[BTD_EVENT_NAME_CHARS];  // a reassembled SCO block is queued
} BtdOpenRecord;
static_assert(sizeof(BtdOpenRecord) == 200);
static_assert(offsetof(BtdOpenRecord, aclData) == 50);
static_assert(offsetof(BtdOpenRecord, scoData) == 100);
static_assert(offsetof(BtdOpenRecord, scoBlock) == 150);

// ---- Packets ---------------------------------------------------------------------
// Bare HCI packets, little-endian, without the packet-type byte of a serial
// HCI transport (Bluetooth Core, Vol 2 Part E, 5.4).
#define BTD_COMMAND_HEADER 3  // opcode (u16), parameter length (u8)
#define BTD_EVENT_HEADER 2    // event code (u8), parameter length (u8)
#define BTD_ACL_HEADER 4      // handle and flags (u16), data length (u16)
#define BTD_SCO_HEADER 3      // handle (u16), data length (u8)

// SCO block: handle (u16), data length (u16), data. On sending, the data
// length is the input size minus the header.
#define BTD_SCO_BLOCK_HEADER 4
#define BTD_SCO_BLOCK_MAX 2044
#define BTD_SCO_BLOCK_DATA_MAX (BTD_SCO_BLOCK_MAX - BTD_SCO_BLOCK_HEADER)

// Vendor command channel (BCCMD over BCSP channel 2): an HCI command with
// opcode 0xFC00 loses its first four bytes (opcode, length and the channel
// descriptor) and the rest goes to the vendor channel. Each reply (at most
// 250 bytes) comes back as a synthetic HCI event: event code 0xFE when reply
// bytes 6-7 (little-endian) are 0x481C, else 0xFF; length = reply + 1; 0x02;
// then the reply.
#define BTD_VENDOR_OPCODE_LOW 0x00
#define BTD_VENDOR_OPCODE_HIGH 0xFC
#define BTD_VENDOR_PREFIX 4
#define BTD_VENDOR_REPLY_MAX 250
#define BTD_VENDOR_KEY_OFFSET 6
#define BTD_VENDOR_KEY 0x481C
#define BTD_VENDOR_EVENT_KEYED 0xFE
#define BTD_VENDOR_EVENT_OTHER 0xFF
#define BTD_VENDOR_EVENT_CHANNEL 0x02

// ---- Statistics (Cfwire) -----------------------------------------------------------
typedef struct _BtdStatistics {
    BYTE stamp[4];  // 2, 0, 5, 2
    BYTE zero1[8];
    DWORD sendsWithoutReady;  // sends that found no ready indication pending
    DWORD readyTimeouts;      // sends whose 500 ms wait for ready ran out
    BYTE zero2[8];
    DWORD dropped;        // received packets lost for want of room
    DWORD controlFrames;  // control frames (type 0x80) received
    DWORD lineStatus;     // line-status interrupts
} BtdStatistics;
static_assert(sizeof(BtdStatistics) == 40);
static_assert(offsetof(BtdStatistics, sendsWithoutReady) == 12);
static_assert(offsetof(BtdStatistics, dropped) == 28);
static_assert(offsetof(BtdStatistics, lineStatus) == 36);
