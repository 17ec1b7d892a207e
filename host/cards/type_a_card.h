// A Bluetooth SDIO card with the Type-A transport (SD Association, SDIO
// Type-A Specification for Bluetooth): each HCI packet crosses the bus behind
// a 4-byte head (u24 total length, u8 service id) through the function's
// data port at address 0, read and written with byte-mode CMD53. Function
// registers:
//   0x10 receive packet control: 1 = send the packet again, 0 = packet taken
//        (acknowledge mode)
//   0x11 transmit packet control: 1 = drop the partial packet, it comes again
//   0x12 start-up handshake: bit 0 set while the card is busy
//   0x13 interrupt status: bit 0 = a packet waits; write 1 to clear
//   0x14 interrupt enable: bit 0
//   0x20 mode (Type-B cards run Type-A after a write of 0)
// The card runs an interrupt thread that calls the connected callback while
// a packet waits, and can be ejected or told to fail operations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/hci_endpoint.h"
#include "cards/hooks/type_a_card_settings.h"
#include "cards/sd_bus.h"

namespace host::cards {

constexpr uint8_t kTypeAReceiveControl = 0x10;
constexpr uint8_t kTypeATransmitControl = 0x11;
constexpr uint8_t kTypeAHandshake = 0x12;
constexpr uint8_t kTypeAInterruptStatus = 0x13;
constexpr uint8_t kTypeAInterruptEnable = 0x14;
constexpr uint8_t kTypeAMode = 0x20;
constexpr size_t kTypeAHeadSize = 4;

// A card with the standard tuples: 0x91 (byte 2: 0 acknowledge mode, 1 not)
// and the function extension 0x22 with the given largest block.
TypeACardConfig TypeACardDefaults(bool acknowledge_mode = true, uint16_t max_block = 512);

class TypeACard : public SdCard, public std::enable_shared_from_this<TypeACard> {
public:
    static std::shared_ptr<TypeACard> Create(TypeACardConfig config, std::shared_ptr<HciEndpoint> endpoint);
    ~TypeACard() override;

    // Puts the card on the bus; returns the device handle value.
    DWORD Insert();
    // Pulls the card: the client's slot-event callback gets SDCardEjected,
    // interrupts stop and every later call fails with DEVICE_REMOVED.
    void Eject();

    // Operations are numbered from 0 as the card receives them. Operations
    // first .. first + count - 1 (of `step`, or of any kind) fail with `status`.
    void FailOperations(SdStep step, uint64_t first, uint64_t count, SD_API_STATUS status);
    // The next `count` operations of `step` fail with `status`.
    void FailNext(SdStep step, SD_API_STATUS status, uint64_t count = 1);
    void ClearFailures();
    uint64_t OperationCount() const;

    // Packets for the host: from the controller (ToHost), or raw bytes that
    // stand for one packet with whatever head they carry.
    void ToHost(HciType type, const Bytes& packet);
    void QueueRaw(Bytes raw);
    // While held, the interrupt thread calls nobody (packets pile up).
    void HoldInterrupts(bool held);
    // True when every packet for the host was taken and no callback runs.
    bool HostQueueIdle() const;
    size_t HostQueueSize() const;

    // What the card saw.
    std::vector<SdOperation> Operations() const;
    void ClearOperations();
    uint64_t InterruptCallbacks() const;
    bool InterruptConnected() const;
    bool ClientRegistered() const;
    std::u16string ClientName() const;
    DWORD ClientFlags() const;
    std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> Features() const;
    SD_CARD_INTERFACE Interface() const;
    uint8_t Register(uint8_t function, uint8_t address) const;
    uint64_t DroppedCorruptPackets() const;
    std::vector<std::string> ProtocolErrors() const;
    bool acknowledge_mode() const { return acknowledge_mode_; }

    // SdCard.
    SD_API_STATUS RegisterClient(SD_DEVICE_HANDLE device, PVOID context,
                                 const SDCARD_CLIENT_REGISTRATION_INFO& info) override;
    SD_API_STATUS BusRequest(UCHAR command, DWORD argument, SD_TRANSFER_CLASS transfer, SD_RESPONSE_TYPE response_type,
                             PSD_COMMAND_RESPONSE response, ULONG blocks, ULONG block_size, PUCHAR buffer) override;
    SD_API_STATUS InfoQuery(SD_INFO_TYPE type, PVOID info, ULONG size) override;
    SD_API_STATUS Registers(SD_IO_TRANSFER_TYPE direction, UCHAR function, DWORD address, BOOLEAN read_after_write,
                            PUCHAR buffer, ULONG length) override;
    SD_API_STATUS GetTuple(UCHAR code, PUCHAR buffer, PULONG size, BOOL common) override;
    SD_API_STATUS ConnectInterrupt(PSD_INTERRUPT_CALLBACK callback) override;
    void DisconnectInterrupt() override;
    SD_API_STATUS SetFeature(SD_SET_FEATURE_TYPE feature, PVOID info, ULONG size) override;

private:
    struct Failure {
        SdStep step;
        uint64_t first, count;  // by operation number (any step) or by count left (FailNext)
        bool next_only;
        SD_API_STATUS status;
    };

    TypeACard(TypeACardConfig config, std::shared_ptr<HciEndpoint> endpoint);

    // Counts the operation and logs it; returns the status it must fail
    // with, or success. Called under the lock.
    SD_API_STATUS Begin(SdOperation op);
    void SetLastStatus(SD_API_STATUS status);
    bool WriteRegister(uint8_t function, uint32_t address, uint8_t value);
    bool ReadRegister(uint8_t function, uint32_t address, uint8_t* value);
    void TakeHostBytes(const uint8_t* data, size_t size, std::vector<std::pair<HciType, Bytes>>* packets);
    void FinishPacket();
    void Promote();
    void StopInterruptThread(std::unique_lock<std::mutex>& lock);
    void InterruptLoop();
    bool CanInterrupt() const;

    const TypeACardConfig config_;
    const bool acknowledge_mode_;
    EndpointLink<TypeACard> link_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    DWORD handle_ = 0;
    bool removed_ = false;

    // Client.
    bool registered_ = false;
    SD_DEVICE_HANDLE device_ = nullptr;
    PVOID context_ = nullptr;
    std::u16string client_name_;
    DWORD client_flags_ = 0;
    PSD_SLOT_EVENT_CALLBACK slot_callback_ = nullptr;
    std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> features_;
    SD_CARD_INTERFACE interface_{};

    // Interrupts.
    PSD_INTERRUPT_CALLBACK interrupt_callback_ = nullptr;
    std::thread interrupt_thread_;
    std::thread::id interrupt_thread_id_;
    bool stop_thread_ = false;
    bool held_ = false;
    bool in_callback_ = false;
    uint64_t callbacks_ = 0;

    // Registers.
    uint8_t bus_control_ = 0;
    uint8_t interrupt_status_ = 0;
    uint8_t interrupt_enable_ = 0;
    uint8_t mode_ = 0;
    int busy_reads_left_ = 0;

    // Host to card.
    Bytes from_host_;
    bool corrupt_ = false;
    uint64_t dropped_corrupt_ = 0;

    // Card to host.
    std::deque<Bytes> to_host_;
    bool serving_ = false;
    size_t read_position_ = 0;

    // Bookkeeping.
    uint64_t operations_ = 0;
    std::vector<Failure> failures_;
    std::vector<SdOperation> log_;
    std::vector<std::string> protocol_errors_;
};

}  // namespace host::cards
