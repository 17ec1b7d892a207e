// The platform's serial communications API, as Windows CE declares it: the
// port settings (DCB), time-outs, properties and status records, the comm
// event masks, and the comm functions. On Windows CE every comm function is
// a thin wrapper over DeviceIoControl with an IOCTL_SERIAL_* code, so they
// work on any COMn: stream driver that implements the serial control set
// (the host's own ports and any system driver with prefix COM).
#pragma once

#include "winbase.h"
#include "winioctl.h"

// ---- Port settings ----------------------------------------------------------
typedef struct _DCB {
    DWORD DCBlength;  // sizeof(DCB)
    DWORD BaudRate;
    // The bit-fields from here to fDummy2 fill exactly one DWORD (15 flag bits and 17 spare) at
    // offset 8. DcbFlagWord reads that DWORD by its offset, so a new flag has to take its bit from
    // fDummy2.
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    // Two bits wide, since RTS_CONTROL_TOGGLE is 3. It sits at bits 12 and 13, so
    // RTS_CONTROL_HANDSHAKE shows up as 0x2000 in DcbFlagWord.
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    // XonLim is a count of bytes still queued, while XoffLim is a count of free bytes left in the
    // input queue. With a 1024-byte queue and XoffLim 128, input is held off once more than 896
    // bytes are waiting.
    WORD XonLim;
    WORD XoffLim;
    // The number of data bits in a character, not a size in bytes.
    BYTE ByteSize;
    BYTE Parity;
    // Takes a code, not a count: 0 is one stop bit, 1 is one and a half and 2 is two, so a zeroed
    // record asks for one stop bit.
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;
// The record travels to the driver as raw bytes, so both sides must agree on its layout. These
// checks stop the build if a field or the packing moves: for example XonLim follows the 12 bytes
// of DWORDs and the 2-byte wReserved, at 14.
static_assert(sizeof(DCB) == 28);
static_assert(offsetof(DCB, BaudRate) == 4);
static_assert(offsetof(DCB, XonLim) == 14);
static_assert(offsetof(DCB, ByteSize) == 18);
static_assert(offsetof(DCB, XonChar) == 21);
static_assert(offsetof(DCB, wReserved1) == 26);

// The flag word of a DCB (its third DWORD) as one value, for records that
// compare or copy it whole.
inline DWORD DcbFlagWord(const DCB& dcb) {
    // A bit-field has no address and offsetof cannot name it, so the word is found by its
    // position: 4 bytes of DCBlength and 4 of BaudRate come before it. Copying with memcpy avoids
    // reading the record through a pointer of another type.
    DWORD word;
    memcpy(&word, reinterpret_cast<const BYTE*>(&dcb) + 8, sizeof word);
    return word;
}

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

// Codes for DCB.Parity. They differ from the PARITY_* bits of COMMPROP, which say what a port can
// do: even parity is 2 here and 0x0400 there.
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// These are the rates themselves, so DCB.BaudRate holds a plain number. The BAUD_* values further
// down are capability bits and must not be stored there.
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

// ---- Time-outs --------------------------------------------------------------
typedef struct _COMMTIMEOUTS {
    // The longest gap in milliseconds between two received bytes; 0 turns the check off. MAXDWORD
    // here with both read totals at 0 makes a read return at once with whatever is already queued.
    DWORD ReadIntervalTimeout;
    // A read's total limit is the multiplier times the bytes requested, plus the constant. A
    // multiplier of 10 and a constant of 500 give a 100-byte read 1500 ms. With both at 0 there is
    // no total limit.
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;
static_assert(sizeof(COMMTIMEOUTS) == 20);

// ---- Properties -------------------------------------------------------------
typedef struct _COMMPROP {
    WORD wPacketLength;
    WORD wPacketVersion;
    DWORD dwServiceMask;
    DWORD dwReserved1;
    DWORD dwMaxTxQueue;
    DWORD dwMaxRxQueue;
    DWORD dwMaxBaud;
    DWORD dwProvSubType;
    DWORD dwProvCapabilities;
    DWORD dwSettableParams;
    DWORD dwSettableBaud;
    WORD wSettableData;
    WORD wSettableStopParity;
    DWORD dwCurrentTxQueue;
    DWORD dwCurrentRxQueue;
    DWORD dwProvSpec1;
    DWORD dwProvSpec2;
    // Start of provider data that may run past the record. The one declared element ends at 62 and
    // alignment rounds the size up to 64, so sizeof does not mark where this data begins; its
    // offset, 60, does.
    WCHAR wcProvChar[1];
} COMMPROP, *LPCOMMPROP;
static_assert(sizeof(COMMPROP) == 64);
static_assert(offsetof(COMMPROP, dwMaxBaud) == 20);
static_assert(offsetof(COMMPROP, wSettableData) == 40);
static_assert(offsetof(COMMPROP, wcProvChar) == 60);

#define SP_SERIALCOMM 0x00000001
// The PST_* values are numbers to compare for equality, not bits: PST_RS422 is 3, which would
// otherwise read as RS232 and parallel port together.
#define PST_UNSPECIFIED 0x00000000
#define PST_RS232 0x00000001
#define PST_PARALLELPORT 0x00000002
#define PST_RS422 0x00000003
#define PST_RS423 0x00000004
#define PST_RS449 0x00000005
#define PST_MODEM 0x00000006
#define PST_FAX 0x00000021
#define PST_SCANNER 0x00000022
#define PST_NETWORK_BRIDGE 0x00000100
#define PST_LAT 0x00000101
#define PST_TCPIP_TELNET 0x00000102
#define PST_X25 0x00000103

// dwProvCapabilities
#define PCF_DTRDSR 0x0001
#define PCF_RTSCTS 0x0002
#define PCF_RLSD 0x0004
#define PCF_PARITY_CHECK 0x0008
#define PCF_XONXOFF 0x0010
#define PCF_SETXCHAR 0x0020
#define PCF_TOTALTIMEOUTS 0x0040
#define PCF_INTTIMEOUTS 0x0080
#define PCF_SPECIALCHARS 0x0100
#define PCF_16BITMODE 0x0200

// dwSettableParams
#define SP_PARITY 0x0001
// These bits share the SP_ prefix with SP_SERIALCOMM but belong to another field. SP_SERIALCOMM
// and SP_PARITY are both 1, so the field decides the meaning.
#define SP_BAUD 0x0002
#define SP_DATABITS 0x0004
#define SP_STOPBITS 0x0008
#define SP_HANDSHAKING 0x0010
#define SP_PARITY_CHECK 0x0020
#define SP_RLSD 0x0040

// dwMaxBaud and dwSettableBaud
#define BAUD_075 0x00000001
// One bit per rate, so a port offering 9600 and 19200 reports 0x2800 in dwSettableBaud. The bits
// do not rise with the rate: BAUD_128K is below BAUD_115200, which is below BAUD_57600. Comparing
// two of them by size therefore gives wrong answers.
#define BAUD_110 0x00000002
#define BAUD_134_5 0x00000004
#define BAUD_150 0x00000008
#define BAUD_300 0x00000010
#define BAUD_600 0x00000020
#define BAUD_1200 0x00000040
#define BAUD_1800 0x00000080
#define BAUD_2400 0x00000100
#define BAUD_4800 0x00000200
#define BAUD_7200 0x00000400
#define BAUD_9600 0x00000800
#define BAUD_14400 0x00001000
#define BAUD_19200 0x00002000
#define BAUD_38400 0x00004000
#define BAUD_56K 0x00008000
#define BAUD_128K 0x00010000
#define BAUD_115200 0x00020000
#define BAUD_57600 0x00040000
#define BAUD_USER 0x10000000

// wSettableData
#define DATABITS_5 0x0001
// The bit for n data bits, with n from 5 to 8, is 1 << (n - 5): a ByteSize of 7 matches
// DATABITS_7, 0x0004.
#define DATABITS_6 0x0002
#define DATABITS_7 0x0004
#define DATABITS_8 0x0008
#define DATABITS_16 0x0010
#define DATABITS_16X 0x0020

// wSettableStopParity
#define STOPBITS_10 0x0001
// Stop bits use the low byte and parity the high byte, so one WORD holds both. A DCB code maps to
// its bit by shifting: 1 << StopBits, and 0x0100 << Parity, which turns EVENPARITY (2) into
// 0x0400.
#define STOPBITS_15 0x0002
#define STOPBITS_20 0x0004
#define PARITY_NONE 0x0100
#define PARITY_ODD 0x0200
#define PARITY_EVEN 0x0400
#define PARITY_MARK 0x0800
#define PARITY_SPACE 0x1000

// ---- Status -----------------------------------------------------------------
typedef struct _COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;
static_assert(sizeof(COMSTAT) == 12);

// ClearCommError errors
#define CE_RXOVER 0x0001
// CE_OVERRUN means the hardware lost a character before it was picked up, while CE_RXOVER means
// the input queue was full. The values are bits, so one query can report several errors.
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

// ---- Comm events --------------------------------------------------------------
#define EV_RXCHAR 0x0001
// Set when the character in DCB.EvtChar arrives, whereas EV_RXCHAR is set for any received
// character.
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100
#define EV_PERR 0x0200
#define EV_RX80FULL 0x0400
#define EV_EVENT1 0x0800
#define EV_EVENT2 0x1000
#define EV_POWER 0x2000

// PurgeComm
#define PURGE_TXABORT 0x0001
// The ABORT bits end reads or writes in progress and the CLEAR bits discard queued bytes. They are
// independent, so emptying a queue does not by itself release a blocked call.
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// GetCommModemStatus
#define MS_CTS_ON 0x0010
// The MS_* bits give the present level of each line, while EV_CTS, EV_DSR and EV_RLSD report a
// change. The positions differ too: CTS is 0x0010 here and 0x0008 as an event.
#define MS_DSR_ON 0x0020
#define MS_RING_ON 0x0040
#define MS_RLSD_ON 0x0080

// EscapeCommFunction
#define SETXOFF 1
// Codes to pass one at a time, not bits to combine: SETXOFF | SETXON would be 3, which is SETRTS.
// They are not the function numbers of the control codes below either; SETDTR is 5 but
// IOCTL_SERIAL_SET_DTR uses 3.
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define SETBREAK 8
#define CLRBREAK 9
#define SETIR 10
#define CLRIR 11

// ---- The serial control set of a COM driver ------------------------------------
#define IOCTL_SERIAL_SET_BREAK_ON CTL_CODE(FILE_DEVICE_SERIAL_PORT, 1, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_BREAK_OFF CTL_CODE(FILE_DEVICE_SERIAL_PORT, 2, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_DTR CTL_CODE(FILE_DEVICE_SERIAL_PORT, 3, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_CLR_DTR CTL_CODE(FILE_DEVICE_SERIAL_PORT, 4, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_RTS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 5, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_CLR_RTS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 6, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_XOFF CTL_CODE(FILE_DEVICE_SERIAL_PORT, 7, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_XON CTL_CODE(FILE_DEVICE_SERIAL_PORT, 8, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_WAIT_MASK CTL_CODE(FILE_DEVICE_SERIAL_PORT, 9, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_WAIT_MASK CTL_CODE(FILE_DEVICE_SERIAL_PORT, 10, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_WAIT_ON_MASK CTL_CODE(FILE_DEVICE_SERIAL_PORT, 11, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_COMMSTATUS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 12, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_MODEMSTATUS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 13, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_PROPERTIES CTL_CODE(FILE_DEVICE_SERIAL_PORT, 14, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_TIMEOUTS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 15, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_TIMEOUTS CTL_CODE(FILE_DEVICE_SERIAL_PORT, 16, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_PURGE CTL_CODE(FILE_DEVICE_SERIAL_PORT, 17, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_QUEUE_SIZE CTL_CODE(FILE_DEVICE_SERIAL_PORT, 18, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_IMMEDIATE_CHAR CTL_CODE(FILE_DEVICE_SERIAL_PORT, 19, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_GET_DCB CTL_CODE(FILE_DEVICE_SERIAL_PORT, 20, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_SET_DCB CTL_CODE(FILE_DEVICE_SERIAL_PORT, 21, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_ENABLE_IR CTL_CODE(FILE_DEVICE_SERIAL_PORT, 22, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_DISABLE_IR CTL_CODE(FILE_DEVICE_SERIAL_PORT, 23, METHOD_BUFFERED, FILE_ANY_ACCESS)
// CTL_CODE puts the device type in the high word and the function number above two method bits.
// Function 20 shifted left by 2 is 0x50, hence 0x001B0050. Drivers match on these numbers, so
// renumbering a code would break them.
static_assert(IOCTL_SERIAL_SET_BREAK_ON == 0x001B0004);
static_assert(IOCTL_SERIAL_GET_DCB == 0x001B0050);
static_assert(IOCTL_SERIAL_DISABLE_IR == 0x001B005C);

// Output of IOCTL_SERIAL_GET_COMMSTATUS: the errors since the last query
// (CE_*) and the status.
typedef struct _SERIAL_DEV_STATUS {
    // ClearCommError hands out the same two parts through separate pointers, the error bits in
    // lpErrors and the status in lpStat.
    DWORD Errors;
    COMSTAT ComStat;
} SERIAL_DEV_STATUS, *PSERIAL_DEV_STATUS;
static_assert(sizeof(SERIAL_DEV_STATUS) == 16);

// Input of IOCTL_SERIAL_SET_QUEUE_SIZE.
typedef struct _SERIAL_QUEUE_SIZES {
    DWORD InSize;
    DWORD OutSize;
} SERIAL_QUEUE_SIZES, *PSERIAL_QUEUE_SIZES;
static_assert(sizeof(SERIAL_QUEUE_SIZES) == 8);

// IOCTL_SERIAL_SET_WAIT_MASK, GET_WAIT_MASK and WAIT_ON_MASK carry one DWORD
// mask; PURGE one DWORD of PURGE_* flags; GET_MODEMSTATUS one DWORD of MS_*
// bits; IMMEDIATE_CHAR one byte; SET/GET_TIMEOUTS a COMMTIMEOUTS; SET/GET_DCB
// a DCB; GET_PROPERTIES a COMMPROP.

// ---- Comm functions (thin wrappers over DeviceIoControl) -----------------------
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
// Applies the whole record, not just the changed fields. Fill the DCB with GetCommState first,
// change what is needed, then set it, or the other settings are overwritten too.
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
// Replaces the mask rather than adding to it. It is also the way to release a thread blocked in
// WaitCommEvent, by setting a mask of 0 from another thread.
BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask);
BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
// Waits for one of the events of the mask; a mask changed meanwhile (also to
// 0) ends the wait with *lpEvtMask = 0. lpOverlapped must be NULL.
BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
BOOL GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp);
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
// The line stays in the break state until ClearCommBreak, so the caller decides how long the break
// lasts.
BOOL SetCommBreak(HANDLE hFile);
BOOL ClearCommBreak(HANDLE hFile);
// Sends the character ahead of bytes already waiting in the output queue, which suits an urgent
// control character.
BOOL TransmitCommChar(HANDLE hFile, char cChar);
