/*
 * Connects a client driver to the card models by handle. SDGetClientFunctions fills the client's
 * table with the functions below; each looks up its device handle in one process-wide map and
 * forwards the call to that card. An unknown handle is turned away here, as are the null pointers
 * and zero lengths that are checked, so the card never sees those. A card must go in through
 * InsertSdCard before its handle resolves, and stops resolving after ForgetSdCard. The bus lock
 * guards just the map and the handle counter; card methods run outside it.
 */
#include "cards/sd_bus.h"

#include <map>
#include <mutex>

namespace host::cards {
namespace {

struct Bus {
    std::mutex lock;
    std::map<DWORD, std::shared_ptr<SdCard>> cards;
    DWORD next_handle = 0x5D000001;  // fits the 32-bit ClientInfo value
};

Bus& TheBus() {
    static Bus* bus = new Bus;  // outlives static teardown
    return *bus;
}

// Returns a shared_ptr copied under the lock, so a card stays alive for the whole forwarded call
// even if ForgetSdCard drops it meanwhile. The lock is gone by the time the caller uses the card,
// which lets a card method call back into the bus; the mutex is not recursive.
std::shared_ptr<SdCard> Lookup(SD_DEVICE_HANDLE device) {
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> guard(bus.lock);
    // Handles are 32-bit numbers carried in a pointer-sized type, so the key is the low 32 bits of
    // what the client passes.
    auto it = bus.cards.find(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(device)));
    return it == bus.cards.end() ? nullptr : it->second;
}

SD_API_STATUS RegisterClient(SD_DEVICE_HANDLE device, PVOID context, PSDCARD_CLIENT_REGISTRATION_INFO info) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    if (info == nullptr) return SD_API_STATUS_INVALID_PARAMETER;
    return card->RegisterClient(device, context, *info);
}

SD_API_STATUS SynchronousBusRequest(SD_DEVICE_HANDLE device, UCHAR command, DWORD argument, SD_TRANSFER_CLASS transfer,
                                    SD_RESPONSE_TYPE response_type, PSD_COMMAND_RESPONSE response, ULONG blocks,
                                    ULONG block_size, PUCHAR buffer, DWORD) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    // A plain SD_COMMAND moves no data, so its buffer and block values go to the card unchecked.
    if (transfer != SD_COMMAND && (buffer == nullptr || blocks == 0 || block_size == 0))
        return SD_API_STATUS_INVALID_PARAMETER;
    return card->BusRequest(command, argument, transfer, response_type, response, blocks, block_size, buffer);
}

SD_API_STATUS CardInfoQuery(SD_DEVICE_HANDLE device, SD_INFO_TYPE type, PVOID info, ULONG size) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    if (info == nullptr) return SD_API_STATUS_INVALID_PARAMETER;
    return card->InfoQuery(type, info, size);
}

SD_API_STATUS ReadWriteRegistersDirect(SD_DEVICE_HANDLE device, SD_IO_TRANSFER_TYPE direction, UCHAR function,
                                       DWORD address, BOOLEAN read_after_write, PUCHAR buffer, ULONG length) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    if (buffer == nullptr || length == 0) return SD_API_STATUS_INVALID_PARAMETER;
    return card->Registers(direction, function, address, read_after_write, buffer, length);
}

SD_API_STATUS GetTuple(SD_DEVICE_HANDLE device, UCHAR code, PUCHAR buffer, PULONG size, BOOL common) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    if (size == nullptr) return SD_API_STATUS_INVALID_PARAMETER;
    return card->GetTuple(code, buffer, size, common);
}

SD_API_STATUS ConnectInterrupt(SD_DEVICE_HANDLE device, PSD_INTERRUPT_CALLBACK callback) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    if (callback == nullptr) return SD_API_STATUS_INVALID_PARAMETER;
    return card->ConnectInterrupt(callback);
}

VOID DisconnectInterrupt(SD_DEVICE_HANDLE device) {
    // There is no status to return, so an unknown handle is silently ignored.
    if (auto card = Lookup(device)) card->DisconnectInterrupt();
}

SD_API_STATUS SetCardFeature(SD_DEVICE_HANDLE device, SD_SET_FEATURE_TYPE feature, PVOID info, ULONG size) {
    auto card = Lookup(device);
    if (!card) return SD_API_STATUS_INVALID_HANDLE;
    // Unlike the other calls, info is passed on without a null check; the card decides whether a
    // feature needs it.
    return card->SetFeature(feature, info, size);
}

}  // namespace

DWORD InsertSdCard(std::shared_ptr<SdCard> card) {
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> guard(bus.lock);
    // The counter only goes up: the first card gets 0x5D000001, the next 0x5D000002. Short of a
    // 32-bit wrap, a forgotten handle cannot name a later card.
    DWORD handle = bus.next_handle++;
    bus.cards[handle] = std::move(card);
    return handle;
}

void ForgetSdCard(DWORD device_handle) {
    // Locals are destroyed in reverse order, so declaring this before the guard is what makes a
    // card's destructor run unlocked.
    std::shared_ptr<SdCard> card;  // released after the lock
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> guard(bus.lock);
    auto it = bus.cards.find(device_handle);
    if (it == bus.cards.end()) return;
    card = std::move(it->second);
    bus.cards.erase(it);
}

}  // namespace host::cards

SD_API_STATUS SDGetClientFunctions(PSDCARD_API_FUNCTIONS pClientFunctions) {
    // The caller must set dwSize beforehand, and it must match exactly; a larger structure is
    // refused too.
    if (pClientFunctions == nullptr || pClientFunctions->dwSize != sizeof(SDCARD_API_FUNCTIONS))
        return SD_API_STATUS_INVALID_PARAMETER;
    using namespace host::cards;
    pClientFunctions->pSDRegisterClient = &RegisterClient;
    pClientFunctions->pSDSynchronousBusRequest = &SynchronousBusRequest;
    pClientFunctions->pSDCardInfoQuery = &CardInfoQuery;
    pClientFunctions->pSDReadWriteRegistersDirect = &ReadWriteRegistersDirect;
    pClientFunctions->pSDGetTuple = &GetTuple;
    pClientFunctions->pSDIOConnectInterrupt = &ConnectInterrupt;
    pClientFunctions->pSDIODisconnectInterrupt = &DisconnectInterrupt;
    pClientFunctions->pSDSetCardFeature = &SetCardFeature;
    return SD_API_STATUS_SUCCESS;
}
