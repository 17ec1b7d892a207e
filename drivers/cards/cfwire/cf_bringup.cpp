/*
 * Takes the card from a known slot to a running UART with its interrupt connected, and takes it
 * down again. CfCardUp needs card->slot and card->services set beforehand; a step that fails after
 * registration goes through Fail, which gives everything back by deregistering the client. The
 * register pointers gate UART access: while they are NULL, reads and writes return FALSE without
 * touching memory.
 */
#include "cf_bringup.h"

#include <pkfuncs.h>

#include "cf_uart.h"

namespace {

constexpr DWORD kManufacturerTupleBuffer = 16;
constexpr UINT kConfigEntries = 11;

STATUS IgnoreEvents(CARD_EVENT, CARD_SOCKET_HANDLE, PCARD_EVENT_PARMS) { return CERR_SUCCESS; }

BOOL ManufacturerIs(CfCardState* card, UINT16 wanted) {
    CARD_TUPLE_PARMS tuple = {};
    tuple.hSocket = card->slot;
    tuple.uDesiredTuple = CISTPL_MANFID;
    if (card->services->getFirstTuple(&tuple) != CERR_SUCCESS) return FALSE;
    // The tuple bytes are returned right behind the parameter block, so the buffer has to follow
    // it directly; uBufLen counts only the buffer.
    struct {
        CARD_DATA_PARMS parms;
        BYTE data[kManufacturerTupleBuffer];
    } request = {};
    request.parms.hSocket = card->slot;
    request.parms.uDesiredTuple = CISTPL_MANFID;
    request.parms.uCISOffset = tuple.uCISOffset;
    request.parms.uBufLen = kManufacturerTupleBuffer;
    if (card->services->getTupleData(&request.parms) != CERR_SUCCESS || request.parms.uDataLen < 2) return FALSE;
    // Low byte first: 04 01 reads as 0x0104.
    return (request.data[0] | (request.data[1] << 8)) == wanted;
}

// Fails a step: the client goes, and with it whatever it holds.
BOOL Fail(CfCardState* card) {
    if (card->client != NULL) card->services->deregisterClient(card->client);
    card->client = NULL;
    card->window = NULL;
    card->base = NULL;
    return FALSE;
}

// The UART runs at the rate and line settings it comes up with.
void InitUart(CfCardState* card) {
    card->ierShadow = CF_IER_RECEIVED | CF_IER_LINE_STATUS | CF_IER_MODEM_STATUS;
    CfWriteRegister(card, CF_REG_INTERRUPT_ENABLE, card->ierShadow);
    BYTE mcr = 0;
    CfReadRegister(card, CF_REG_MODEM_CONTROL, &mcr);
    // Keeps the upper four bits and starts with DTR and RTS off: 0x23 becomes 0x28, then 0x29 with
    // DTR and 0x2B with RTS.
    card->mcrShadow = static_cast<BYTE>((mcr & 0xF0) | CF_MCR_OUT2);
    CfWriteRegister(card, CF_REG_MODEM_CONTROL, card->mcrShadow);
    CfWriteRegister(card, CF_REG_INTERRUPT_ID, 0x87);  // FIFOs on and cleared, receive trigger 8
    // The two FIFO clear bits reset themselves on a 16550, so the shadow is 0x87 without 0x06.
    card->fcrShadow = 0x81;
    card->mcrShadow |= CF_MCR_DTR;
    CfWriteRegister(card, CF_REG_MODEM_CONTROL, card->mcrShadow);
    card->mcrShadow |= CF_MCR_RTS;
    CfWriteRegister(card, CF_REG_MODEM_CONTROL, card->mcrShadow);
    card->lsrShadow = CfLineStatus(card);
}

}  // namespace

BOOL CfReadRegister(CfCardState* card, int reg, BYTE* value) {
    return card->reg[reg] != NULL && CeSafeCopyMemory(value, card->reg[reg], 1);
}

BOOL CfWriteRegister(CfCardState* card, int reg, BYTE value) {
    return card->reg[reg] != NULL && CeSafeCopyMemory(card->reg[reg], &value, 1);
}

BYTE CfLineStatus(CfCardState* card) {
    BYTE value;
    // The fallback has the data-ready bit clear, so a faulting read does not report a received
    // byte.
    card->lsrShadow = CfReadRegister(card, CF_REG_LINE_STATUS, &value) ? value : CF_LSR_TRANSMIT_EMPTY;
    return card->lsrShadow;
}

BYTE CfModemStatus(CfCardState* card) {
    BYTE value;
    // On a 16550 this read clears the register's change bits, so afterwards the shadow holds the
    // copy of them.
    card->msrShadow = CfReadRegister(card, CF_REG_MODEM_STATUS, &value) ? value : 0;
    return card->msrShadow;
}

BOOL CfCardUp(CfCardState* card) {
    const CardServices* cs = card->services;
    if (!ManufacturerIs(card, CF_MANUFACTURER)) return FALSE;

    CARD_REGISTER_PARMS client = {};
    client.fAttributes = CLIENT_ATTR_IO_DRIVER | CLIENT_ATTR_NOTIFY_SHARED | CLIENT_ATTR_NOTIFY_EXCLUSIVE;
    client.fEventMask = 0xFFFF;
    client.uClientData = reinterpret_cast<UINT_PTR>(card);
    card->client = cs->registerClient(IgnoreEvents, &client);
    if (card->client == NULL) return FALSE;

    CARD_WINDOW_PARMS window = {};
    window.hSocket = card->slot;
    window.fAttributes = WIN_ATTR_IO_SPACE;
    window.uWindowSize = CF_WINDOW_SIZE;
    window.fAccessSpeed = WIN_SPEED_USE_WAIT;
    card->window = cs->requestWindow(card->client, &window);
    if (card->window == NULL) return Fail(card);

    cs->resetFunction(card->client, card->slot);
    Sleep(CF_RESET_WAIT_MS);

    PARSED_CFTABLE table[kConfigEntries];
    // Carries the table's capacity in and the number of parsed entries out; only the first entry
    // is used below.
    UINT entries = kConfigEntries;
    if (cs->getParsedTuple(card->slot, CISTPL_CFTABLE_ENTRY, table, &entries) != CERR_SUCCESS || entries == 0 ||
        table[0].NumIOEntries == 0)
        return Fail(card);

    UINT32 stride = 0;
    card->base =
        static_cast<BYTE*>(cs->mapWindow(card->window, table[0].IOBase[0] + CF_UART_OFFSET, CF_WINDOW_SIZE, &stride));
    if (card->base == NULL) return Fail(card);
    // A stride of 0 would put all eight registers at the same address; with 2, register 5 lies at
    // base + 10.
    card->stride = stride ? stride : 1;

    CARD_CONFIG_INFO config = {};
    config.hSocket = card->slot;
    config.fAttributes = CFG_ATTR_IRQ_STEERING | CFG_ATTR_VALID_CLIENT;
    config.fInterfaceType = CFG_IFACE_MEMORY_IO;
    config.uVcc = 50;  // 5.0 V
    config.fRegisters = CFG_REGISTER_CONFIG | CFG_REGISTER_STATUS | CFG_REGISTER_PIN;
    config.uConfigReg = table[0].ConfigIndex;
    config.uStatusReg = 0x29;
    if (cs->requestConfiguration(card->client, &config) != CERR_SUCCESS) return Fail(card);

    for (int k = 0; k < CF_REGISTERS; ++k) card->reg[k] = card->base + k * card->stride;
    InitUart(card);
    // The counter and parser are prepared before requestIrq, because CfUartIsr may run on this
    // state as soon as the interrupt is granted.
    InterlockedExchange(&card->readyCount, 0);
    CfReceiveParser(card, TRUE);

    // Without its interrupt the card would never be heard.
    if (cs->requestIrq(card->client, card->slot, CfUartIsr, reinterpret_cast<UINT_PTR>(card)) != CERR_SUCCESS) {
        // Fail does not clear these pointers, and they would outlive the window they point into.
        for (BYTE*& reg : card->reg) reg = NULL;
        return Fail(card);
    }
    card->up = TRUE;
    return TRUE;
}

void CfCardRelease(CfCardState* card) {
    if (card->client == NULL) return;
    // The UART is quieted first, since deregistering the client takes away the window these writes
    // go through.
    CfWriteRegister(card, CF_REG_INTERRUPT_ENABLE, 0);
    CfWriteRegister(card, CF_REG_MODEM_CONTROL, 0);
    card->ierShadow = card->mcrShadow = 0;
    CfReadRegister(card, CF_REG_INTERRUPT_ID, &card->iirShadow);
    card->services->deregisterClient(card->client);
    card->client = NULL;
    card->window = NULL;
    card->base = NULL;
    for (BYTE*& reg : card->reg) reg = NULL;
    card->up = FALSE;
}
