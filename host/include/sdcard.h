// SD and SDIO definitions from the published SD specifications (Physical
// Layer and SDIO): the I/O commands, the CMD53 argument, the common
// registers (CCCR) and the CIS tuple codes that SDIO client drivers use.
#pragma once

#include "windows.h"

// ---- Commands --------------------------------------------------------------
#define SD_IO_RW_DIRECT 52    // CMD52: one register
#define SD_IO_RW_EXTENDED 53  // CMD53: a run of bytes or blocks

// ---- CMD53 argument (SDIO, section 5.3) -------------------------------------
#define SD_CMD53_RW_FLAG 0x80000000u  // 1: write
#define SD_CMD53_FUNCTION_SHIFT 28    // bits 28-30: function number
#define SD_CMD53_FUNCTION_MASK 0x7u
#define SD_CMD53_BLOCK_MODE 0x08000000u      // 0: byte mode
#define SD_CMD53_OP_INC_ADDRESS 0x04000000u  // 0: fixed address (a FIFO port)
#define SD_CMD53_REGISTER_SHIFT 9            // bits 9-25: register address
#define SD_CMD53_REGISTER_MASK 0x1FFFFu
#define SD_CMD53_COUNT_MASK 0x1FFu  // bits 0-8: bytes (0 means 512)
#define SD_CMD53_MAX_BYTE_COUNT 512

#define BUILD_IO_RW_EXTENDED_ARG(rw, mode, func, address, incaddress, count)                                        \
    ((DWORD)(((rw) ? SD_CMD53_RW_FLAG : 0u) | (((DWORD)(func)&SD_CMD53_FUNCTION_MASK) << SD_CMD53_FUNCTION_SHIFT) | \
             ((mode) ? SD_CMD53_BLOCK_MODE : 0u) | ((incaddress) ? SD_CMD53_OP_INC_ADDRESS : 0u) |                  \
             (((DWORD)(address)&SD_CMD53_REGISTER_MASK) << SD_CMD53_REGISTER_SHIFT) |                               \
             ((DWORD)(count)&SD_CMD53_COUNT_MASK)))

// ---- Card common control registers (function 0) ---------------------------
#define SD_IO_REG_CCCR_REVISION 0x00
#define SD_IO_REG_ENABLE 0x02
#define SD_IO_REG_INT_ENABLE 0x04
#define SD_IO_REG_BUS_CONTROL 0x07
#define SD_IO_REG_CARD_CAPABILITY 0x08

// Bus interface control (CCCR 0x07).
#define SD_IO_BUS_WIDTH_1BIT 0x00
#define SD_IO_BUS_WIDTH_4BIT 0x02
#define SD_IO_BUS_CD_DISABLE 0x80  // card-detect pull-up disconnected

// Card capability (CCCR 0x08).
#define SD_IO_CARD_CAP_SUPPORTS_MULTI_BLOCK 0x02

// ---- CIS tuples ------------------------------------------------------------
#define SD_CISTPL_MANFID 0x20
#define SD_CISTPL_FUNCID 0x21
#define SD_CISTPL_FUNCE 0x22     // function extension
#define SD_CISTPL_SDIO_STD 0x91  // standard SDIO function interface data
#define SD_CISTPL_END 0xFF
#define SD_CISTPL_FUNCE_FUNCTION 1           // TPLFE_TYPE of a function's (not the card's) extension
#define SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET 12  // TPLFE_MAX_BLK_SIZE, u16

// ---- Standard SDIO function interface codes --------------------------------
#define SDIO_STANDARD_BT_TYPE_A 0x02
#define SDIO_STANDARD_BT_TYPE_B 0x03
