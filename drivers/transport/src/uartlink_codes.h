// Uartlink's internal result codes. They never reach the caller: any nonzero
// code turns the entry point's result into FALSE (errors 6 and 50 aside).
#pragma once

#define BTD_OK 0
#define BTD_E_NO_SERIAL_NAME 55   // the LGX device has no entry "Bluetooth Serial"
#define BTD_E_CONTEXT 9502        // context is not the instance
#define BTD_E_CODE 9504           // control code outside the set
#define BTD_E_OPEN_RECORD 9506    // open record not 200 bytes
#define BTD_E_NO_TRANSPORT 9507   // no transport object, or the IOCTL open failed
#define BTD_E_OTHER_PROCESS 9509  // ProcessId names another running process
#define BTD_E_NO_MEMORY 9511      // no memory for a request or a packet copy
#define BTD_E_NO_EVENT 9512       // an event, the semaphore or the reassembly buffer
#define BTD_E_KIND 9513           // packet kind outside 0 to 4
#define BTD_E_EMPTY 9514          // empty packet
#define BTD_E_PORT_NAME 9515      // the serial port name is empty
#define BTD_E_PORT 9516           // the serial port cannot be opened or configured
#define BTD_E_LINK 9517           // link establishment not complete in time
#define BTD_E_CHANNEL 9518        // a BCSP channel cannot be opened
#define BTD_E_REFUSED 9519        // too long for its kind, or the engine refused the request
#define BTD_E_RING_MEMORY 9520
#define BTD_E_RING_EVENT 9521
#define BTD_E_NO_RING 9522
#define BTD_E_RING_FULL 9523
#define BTD_E_RING_EMPTY 9524
#define BTD_E_TOO_SMALL 9525  // output buffer smaller than the packet

// Packet kinds.
#define BTD_KIND_COMMAND 0  // commands out, events in
#define BTD_KIND_ACL 1
#define BTD_KIND_SCO 2
#define BTD_KIND_SCO_BLOCK 3
#define BTD_KIND_VENDOR 4
