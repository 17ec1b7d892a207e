// The SD bus driver as its clients see it: SDGetClientFunctions hands out
// the function table, and every call names its card by the device handle.
// Cards sit in slots; a test or the boot code inserts a card model and
// passes the handle to the client driver through the registry (ClientInfo).
#pragma once

#include <sdcardddk.h>

#include <memory>

namespace host::cards {

// A card as the bus driver reaches it. The bus checks handles and pointers;
// the card answers with the bus statuses.
class SdCard {
public:
    virtual ~SdCard() = default;
    virtual SD_API_STATUS RegisterClient(SD_DEVICE_HANDLE device, PVOID context,
                                         const SDCARD_CLIENT_REGISTRATION_INFO& info) = 0;
    virtual SD_API_STATUS BusRequest(UCHAR command, DWORD argument, SD_TRANSFER_CLASS transfer,
                                     SD_RESPONSE_TYPE response_type, PSD_COMMAND_RESPONSE response, ULONG blocks,
                                     ULONG block_size, PUCHAR buffer) = 0;
    virtual SD_API_STATUS InfoQuery(SD_INFO_TYPE type, PVOID info, ULONG size) = 0;
    virtual SD_API_STATUS Registers(SD_IO_TRANSFER_TYPE direction, UCHAR function, DWORD address,
                                    BOOLEAN read_after_write, PUCHAR buffer, ULONG length) = 0;
    virtual SD_API_STATUS GetTuple(UCHAR code, PUCHAR buffer, PULONG size, BOOL common) = 0;
    virtual SD_API_STATUS ConnectInterrupt(PSD_INTERRUPT_CALLBACK callback) = 0;
    virtual void DisconnectInterrupt() = 0;
    virtual SD_API_STATUS SetFeature(SD_SET_FEATURE_TYPE feature, PVOID info, ULONG size) = 0;
};

// Puts a card in a free slot; returns its device handle value.
DWORD InsertSdCard(std::shared_ptr<SdCard> card);
// Takes the card out of the bus's tables: later calls with its handle fail
// with SD_API_STATUS_INVALID_HANDLE.
void ForgetSdCard(DWORD device_handle);

}  // namespace host::cards
