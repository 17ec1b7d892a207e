// PC Card CIS tuple codes and the parsed forms that card services hands to
// clients (PC Card Standard, Metaformat Specification).
#pragma once

#include "windows.h"

// ---- Tuple codes -----------------------------------------------------------
#define CISTPL_NULL 0x00
#define CISTPL_DEVICE 0x01
#define CISTPL_CHECKSUM 0x10
#define CISTPL_LONGLINK_A 0x11
#define CISTPL_LONGLINK_C 0x12
#define CISTPL_LINKTARGET 0x13
#define CISTPL_NO_LINK 0x14
#define CISTPL_VERS_1 0x15
#define CISTPL_ALTSTR 0x16
#define CISTPL_DEVICE_A 0x17
#define CISTPL_JEDEC_C 0x18
#define CISTPL_JEDEC_A 0x19
#define CISTPL_CONFIG 0x1A
#define CISTPL_CFTABLE_ENTRY 0x1B
#define CISTPL_DEVICE_OC 0x1C
#define CISTPL_DEVICE_OA 0x1D
#define CISTPL_DEVICE_GEO 0x1E
#define CISTPL_DEVICE_GEO_A 0x1F
#define CISTPL_MANFID 0x20
#define CISTPL_FUNCID 0x21
#define CISTPL_FUNCE 0x22
#define CISTPL_END 0xFF

// ---- Parsed configuration table entry (CISTPL_CFTABLE_ENTRY) ---------------
#define MAX_IO_RANGES 16

typedef struct _POWER_DESCR {
    UINT16 ValidMask;
    UINT16 NominalV;  // 10 mV units
    UINT16 MinV;
    UINT16 MaxV;
    UINT16 StaticI;
    UINT16 AvgI;
    UINT16 PeakI;
    UINT16 PDwnI;
} POWER_DESCR, *PPOWER_DESCR;

typedef struct _PARSED_CFTABLE {
    UINT8 ConfigIndex;
    UINT8 ContainsDefaults;
    UINT8 IFacePresent;
    UINT8 IFaceType;
    UINT8 BVDActive;
    UINT8 WPActive;
    UINT8 ReadyActive;
    UINT8 WaitRequired;
    POWER_DESCR VccDescr;
    POWER_DESCR Vpp1Descr;
    POWER_DESCR Vpp2Descr;
    UINT8 IOAccess;
    UINT8 NumIOEntries;
    UINT32 IOBase[MAX_IO_RANGES];
    UINT32 IOLength[MAX_IO_RANGES];
} PARSED_CFTABLE, *PPARSED_CFTABLE;

// ---- Parsed configuration tuple (CISTPL_CONFIG) -----------------------------
typedef struct _PARSED_CONFIG {
    UINT32 ConfigBase;
    UINT8 RegMask;
    UINT8 LastConfigIndex;
} PARSED_CONFIG, *PPARSED_CONFIG;
