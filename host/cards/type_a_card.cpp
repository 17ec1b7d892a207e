/*
 * Plays an SDIO Bluetooth Type-A card in memory. The bus calls, apart from the interrupt
 * disconnect, take lock_ and go through Begin, which numbers and logs them and may fail them.
 * Bytes from CMD53 writes are gathered into packets and handed to link_ once the lock is free.
 * Packets for the host wait in to_host_; the front one is served and sets a status bit. A thread
 * started by ConnectInterrupt sleeps on changed_ and calls the client while that bit is set and
 * enabled.
 */
#include "cards/type_a_card.h"

#include <algorithm>
#include <cstring>

namespace host::cards {
namespace {

// Set when a packet reaches the front of the queue or is asked for again, and cleared when the
// host writes 1 to it.
constexpr uint8_t kPacketWaiting = 0x01;

// Builds the 4-byte head. The total counts the head itself and is stored in 24 bits, low byte
// first: 300 (0x12C) becomes 2C 01 00.
Bytes Head(size_t total, uint8_t service) {
    return {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total >> 16), service};
}

}  // namespace

TypeACardConfig TypeACardDefaults(bool acknowledge_mode, uint16_t max_block) {
    TypeACardConfig config;
    // SDIO standard function data: interface code, type, then the Type-A
    // retry-control byte (0: the host acknowledges each packet).
    config.tuples[SD_CISTPL_SDIO_STD] = {SDIO_STANDARD_BT_TYPE_A, 0x00, static_cast<uint8_t>(acknowledge_mode ? 0 : 1),
                                         0x00};
    // Function extension (SDIO 1.0 layout, 28 bytes): type 1, then the
    // function's information; TPLFE_MAX_BLK_SIZE at bytes 12-13.
    Bytes funce(28, 0);
    funce[0] = SD_CISTPL_FUNCE_FUNCTION;
    // Low byte first: 512 (0x0200) is stored as 00 02.
    funce[SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET] = static_cast<uint8_t>(max_block);
    funce[SD_CISTPL_FUNCE_MAX_BLOCK_OFFSET + 1] = static_cast<uint8_t>(max_block >> 8);
    config.tuples[SD_CISTPL_FUNCE] = funce;
    return config;
}

// Insert() calls shared_from_this(), which works only on a card already owned by a shared_ptr, so
// cards are made here.
std::shared_ptr<TypeACard> TypeACard::Create(TypeACardConfig config, std::shared_ptr<HciEndpoint> endpoint) {
    return std::shared_ptr<TypeACard>(new TypeACard(std::move(config), std::move(endpoint)));
}

// A missing tuple, or one too short to hold the third byte, counts as acknowledge mode. Only a
// value other than 0 there turns it off.
static bool AcknowledgeModeOf(const TypeACardConfig& config) {
    auto it = config.tuples.find(SD_CISTPL_SDIO_STD);
    return it == config.tuples.end() || it->second.size() < 3 || it->second[2] == 0;
}

// The mode is read from config_ and not from the parameter, which has been moved from by then.
// config_ therefore has to be declared ahead of acknowledge_mode_, as members are initialised in
// that order.
TypeACard::TypeACard(TypeACardConfig config, std::shared_ptr<HciEndpoint> endpoint)
    : config_(std::move(config)), acknowledge_mode_(AcknowledgeModeOf(config_)), link_(this, std::move(endpoint)) {
    interface_.InterfaceMode = config_.bus_width;
    interface_.ClockRate = config_.clock;
}

// A std::thread that is still joinable ends the program when it is destroyed, so the interrupt
// thread is joined first.
TypeACard::~TypeACard() {
    std::unique_lock<std::mutex> lock(lock_);
    StopInterruptThread(lock);
}

// The bus is called before lock_ is taken, so the card's lock is not held while the bus works.
DWORD TypeACard::Insert() {
    DWORD handle = InsertSdCard(shared_from_this());
    std::lock_guard<std::mutex> guard(lock_);
    handle_ = handle;
    return handle;
}

// Takes effect once; later calls return early. The callback and its arguments are copied under the
// lock but called without it, because a client may call back into the card, and those calls take
// lock_ too.
void TypeACard::Eject() {
    PSD_SLOT_EVENT_CALLBACK callback;
    SD_DEVICE_HANDLE device;
    PVOID context;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (removed_) return;
        removed_ = true;
        // Without a registered client there is nobody to tell, and the card is just marked as
        // removed.
        callback = registered_ ? slot_callback_ : nullptr;
        device = device_;
        context = context_;
        changed_.notify_all();
    }
    if (callback) callback(device, context, SDCardEjected, nullptr, 0);
}

// ---- Failure injection and the log -----------------------------------------

void TypeACard::FailOperations(SdStep step, uint64_t first, uint64_t count, SD_API_STATUS status) {
    // Fails the operations numbered from first up to first + count - 1: first 5 with count 2 means
    // operations 5 and 6. Those of another step in that range pass.
    std::lock_guard<std::mutex> guard(lock_);
    failures_.push_back({step, first, count, false, status});
}

// Counts matching operations rather than numbers, so others may come in between without using up
// the count.
void TypeACard::FailNext(SdStep step, SD_API_STATUS status, uint64_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    failures_.push_back({step, 0, count, true, status});
}

void TypeACard::ClearFailures() {
    std::lock_guard<std::mutex> guard(lock_);
    failures_.clear();
}

uint64_t TypeACard::OperationCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return operations_;
}

// Call with lock_ held, once for each operation and before its work. It uses up a number even when
// the operation fails, and the returned status tells the caller whether to go on.
SD_API_STATUS TypeACard::Begin(SdOperation op) {
    uint64_t number = operations_++;
    op.status = SD_API_STATUS_SUCCESS;
    // Removal comes before injected failures, so operations on a pulled card do not use up a
    // FailNext count.
    if (removed_) {
        op.status = SD_API_STATUS_DEVICE_REMOVED;
    } else {
        // The first entry that fits decides, in the order they were added; later ones are neither
        // looked at nor counted down.
        for (Failure& f : failures_) {
            if (f.step != SdStep::kAny && f.step != op.step) continue;
            if (f.next_only) {
                // A spent entry stays in the list and is passed over, which lets a later one
                // match.
                if (f.count == 0) continue;
                --f.count;
                op.status = f.status;
                break;
            }
            // Subtracting after the comparison avoids first + count, which could overflow when a
            // huge count is used to mean "from here on".
            if (number >= f.first && number - f.first < f.count) {
                op.status = f.status;
                break;
            }
        }
    }
    log_.push_back(op);
    return op.status;
}

// Corrects the entry that Begin has just added, for errors found after it. The caller must still
// hold the lock under which it called Begin, or the last entry could belong to another operation.
void TypeACard::SetLastStatus(SD_API_STATUS status) { log_.back().status = status; }

std::vector<SdOperation> TypeACard::Operations() const {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

// Empties the log but leaves operations_ alone, so numbers given to FailOperations keep their
// meaning.
void TypeACard::ClearOperations() {
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
}

uint64_t TypeACard::InterruptCallbacks() const {
    std::lock_guard<std::mutex> guard(lock_);
    return callbacks_;
}

bool TypeACard::InterruptConnected() const {
    std::lock_guard<std::mutex> guard(lock_);
    return interrupt_callback_ != nullptr;
}

bool TypeACard::ClientRegistered() const {
    std::lock_guard<std::mutex> guard(lock_);
    return registered_;
}

std::u16string TypeACard::ClientName() const {
    std::lock_guard<std::mutex> guard(lock_);
    return client_name_;
}

DWORD TypeACard::ClientFlags() const {
    std::lock_guard<std::mutex> guard(lock_);
    return client_flags_;
}

std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> TypeACard::Features() const {
    std::lock_guard<std::mutex> guard(lock_);
    return features_;
}

SD_CARD_INTERFACE TypeACard::Interface() const {
    std::lock_guard<std::mutex> guard(lock_);
    return interface_;
}

uint64_t TypeACard::DroppedCorruptPackets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_corrupt_;
}

std::vector<std::string> TypeACard::ProtocolErrors() const {
    std::lock_guard<std::mutex> guard(lock_);
    return protocol_errors_;
}

// Looks at a register from outside the bus: nothing is counted or logged, and no injected failure
// applies. Registers without a stored value here, the handshake among them, give 0.
uint8_t TypeACard::Register(uint8_t function, uint8_t address) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (function == 0) return address == SD_IO_REG_BUS_CONTROL ? bus_control_ : 0;
    switch (address) {
        case kTypeAInterruptStatus:
            return interrupt_status_;
        case kTypeAInterruptEnable:
            return interrupt_enable_;
        case kTypeAMode:
            return mode_;
        default:
            return 0;
    }
}

// ---- Client, information, features, tuples --------------------------------

SD_API_STATUS TypeACard::RegisterClient(SD_DEVICE_HANDLE device, PVOID context,
                                        const SDCARD_CLIENT_REGISTRATION_INFO& info) {
    std::lock_guard<std::mutex> guard(lock_);
    if (SD_API_STATUS s = Begin({SdStep::kRegisterClient}); !SD_API_SUCCESS(s)) return s;
    registered_ = true;
    device_ = device;
    context_ = context;
    // The name may fill the whole array without a terminator, so the scan also stops at the
    // array's length.
    size_t n = 0;
    while (n < MAX_SDCARD_CLIENT_NAME && info.ClientName[n]) ++n;
    client_name_.assign(info.ClientName, n);
    client_flags_ = info.ClientFlags;
    slot_callback_ = info.pSlotEventCallBack;
    return SD_API_STATUS_SUCCESS;
}

// A buffer larger than the structure is accepted and only the structure's bytes are written.
SD_API_STATUS TypeACard::InfoQuery(SD_INFO_TYPE type, PVOID info, ULONG size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (SD_API_STATUS s = Begin({SdStep::kInfoQuery, 0, static_cast<uint32_t>(type)}); !SD_API_SUCCESS(s)) return s;
    switch (type) {
        case SD_INFO_SDIO: {
            if (size < sizeof(SDIO_CARD_INFO)) return SD_API_STATUS_INVALID_PARAMETER;
            SDIO_CARD_INFO card{};
            card.FunctionNumber = config_.function;
            card.DeviceCode = config_.interface_code;
            // Each function gets its own address, for example 0x2000 for function 2.
            card.CISPointer = 0x1000 * config_.function;
            card.CardCapability = config_.capability;
            std::memcpy(info, &card, sizeof(card));
            return SD_API_STATUS_SUCCESS;
        }
        case SD_INFO_CARD_INTERFACE:
            if (size < sizeof(SD_CARD_INTERFACE)) return SD_API_STATUS_INVALID_PARAMETER;
            // Gives the bus settings from the configuration until SetFeature replaces them.
            std::memcpy(info, &interface_, sizeof(interface_));
            return SD_API_STATUS_SUCCESS;
        default:
            SetLastStatus(SD_API_STATUS_INVALID_PARAMETER);
            return SD_API_STATUS_INVALID_PARAMETER;
    }
}

SD_API_STATUS TypeACard::SetFeature(SD_SET_FEATURE_TYPE feature, PVOID info, ULONG size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (SD_API_STATUS s = Begin({SdStep::kSetFeature, 0, static_cast<uint32_t>(feature)}); !SD_API_SUCCESS(s)) return s;
    const auto* bytes = static_cast<const uint8_t*>(info);
    // Copies the caller's bytes, since the record outlives the call. Null gives an empty record.
    Bytes record = bytes ? Bytes(bytes, bytes + size) : Bytes();
    switch (feature) {
        case SD_IO_FUNCTION_ENABLE:
            if (size != sizeof(SD_IO_FUNCTION_ENABLE_INFO)) return SD_API_STATUS_INVALID_PARAMETER;
            break;
        // The size must match exactly here, as it is copied over interface_. A wrong size returns
        // before the record is added; features without a case of their own are recorded unchecked.
        case SD_SET_CARD_INTERFACE:
            if (size != sizeof(SD_CARD_INTERFACE)) return SD_API_STATUS_INVALID_PARAMETER;
            std::memcpy(&interface_, info, sizeof(interface_));
            break;
        default:
            break;
    }
    features_.emplace_back(feature, std::move(record));
    return SD_API_STATUS_SUCCESS;
}

// Follows the two-step use of a size pointer: a null buffer gets the length, then a second call
// gets the data. size must not be null.
SD_API_STATUS TypeACard::GetTuple(UCHAR code, PUCHAR buffer, PULONG size, BOOL common) {
    std::lock_guard<std::mutex> guard(lock_);
    if (SD_API_STATUS s = Begin({SdStep::kGetTuple, 0, code}); !SD_API_SUCCESS(s)) return s;
    auto it = config_.tuples.find(code);
    // Tuples of the common area are not modelled and look like missing ones: success with a size
    // of 0.
    if (common || it == config_.tuples.end()) {
        *size = 0;
        return SD_API_STATUS_SUCCESS;
    }
    ULONG length = static_cast<ULONG>(it->second.size());
    if (buffer == nullptr) {
        *size = length;
        return SD_API_STATUS_SUCCESS;
    }
    // The caller's size is left as it was; the needed length comes from a call with a null buffer.
    if (*size < length) {
        SetLastStatus(SD_API_STATUS_BUFFER_OVERFLOW);
        return SD_API_STATUS_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, it->second.data(), length);
    *size = length;
    return SD_API_STATUS_SUCCESS;
}

// ---- Registers ---------------------------------------------------------------

bool TypeACard::WriteRegister(uint8_t function, uint32_t address, uint8_t value) {
    // Function 0 accepts a write to any address but keeps only the bus control value.
    if (function == 0) {
        if (address == SD_IO_REG_BUS_CONTROL) bus_control_ = value;
        return true;
    }
    switch (address) {
        case kTypeAReceiveControl:
            // With no packet being served there is nothing to repeat or finish, and FinishPacket
            // would pop from an empty queue.
            if (!serving_) break;
            if (value & 1) {
                read_position_ = 0;  // the packet comes again
                // The host may have cleared the bit already. Setting it again makes the interrupt
                // thread call once more for the repeated packet.
                interrupt_status_ |= kPacketWaiting;
            } else if (acknowledge_mode_) {
                // Writing 0 acknowledges the packet. In the other mode BusRequest removes it at
                // its last byte, so a 0 here must not remove the next one.
                FinishPacket();
            }
            break;
        case kTypeATransmitControl:
            // Forgets the partly gathered packet together with its corrupt mark, so that the host
            // can send it again from the head.
            if (value & 1) {
                from_host_.clear();
                corrupt_ = false;
            }
            break;
        case kTypeAHandshake:
            busy_reads_left_ = config_.handshake_busy_reads;
            break;
        case kTypeAInterruptStatus:
            // Writing 1 clears a bit and writing 0 leaves it: status 0x01 becomes 0 after writing
            // 0x01 and stays 0x01 after writing 0.
            interrupt_status_ &= static_cast<uint8_t>(~value);
            break;
        case kTypeAInterruptEnable:
            interrupt_enable_ = value;
            break;
        case kTypeAMode:
            mode_ = value;
            break;
        default:
            return false;
    }
    // Enabling the interrupt or asking for a packet again can make CanInterrupt true, and the
    // interrupt thread looks only when it is woken.
    changed_.notify_all();
    return true;
}

bool TypeACard::ReadRegister(uint8_t function, uint32_t address, uint8_t* value) {
    if (function == 0) {
        *value = address == SD_IO_REG_BUS_CONTROL       ? bus_control_
                 : address == SD_IO_REG_CARD_CAPABILITY ? config_.capability
                                                        : 0;
        return true;
    }
    switch (address) {
        case kTypeAReceiveControl:
        case kTypeATransmitControl:
            *value = 0;
            return true;
        case kTypeAHandshake:
            *value = busy_reads_left_ > 0 ? 1 : 0;
            // Reading has an effect here: each busy answer uses up one, so polling is what brings
            // the register to 0.
            if (busy_reads_left_ > 0) --busy_reads_left_;
            return true;
        case kTypeAInterruptStatus:
            *value = interrupt_status_;
            return true;
        case kTypeAInterruptEnable:
            *value = interrupt_enable_;
            return true;
        case kTypeAMode:
            *value = mode_;
            return true;
        default:
            // The value is left untouched, and Registers turns this into
            // SD_API_STATUS_INVALID_PARAMETER.
            return false;
    }
}

// Handles a run of registers at rising addresses as one operation. If one of them does not exist
// the call fails, but bytes already written before it stay written. length must be at least 1,
// because buffer[0] is used for the log.
SD_API_STATUS TypeACard::Registers(SD_IO_TRANSFER_TYPE direction, UCHAR function, DWORD address,
                                   BOOLEAN read_after_write, PUCHAR buffer, ULONG length) {
    std::lock_guard<std::mutex> guard(lock_);
    bool write = direction == SD_IO_WRITE;
    SdOperation op{write ? SdStep::kRegisterWrite : SdStep::kRegisterRead, function, address};
    // The log keeps the first byte alone. For a write it is known now; for a read it is filled in
    // after the loop.
    if (write) op.value = buffer[0];
    if (SD_API_STATUS s = Begin(op); !SD_API_SUCCESS(s)) return s;
    if (function != 0 && function != config_.function) {
        SetLastStatus(SD_API_STATUS_INVALID_PARAMETER);
        return SD_API_STATUS_INVALID_PARAMETER;
    }
    for (ULONG i = 0; i < length; ++i) {
        bool ok =
            write ? WriteRegister(function, address + i, buffer[i]) : ReadRegister(function, address + i, &buffer[i]);
        // Replaces the caller's byte with what the register holds after the write, which may
        // differ: writing 1 to the interrupt status reads back with that bit cleared.
        if (write && ok && read_after_write) ok = ReadRegister(function, address + i, &buffer[i]);
        if (!ok) {
            SetLastStatus(SD_API_STATUS_INVALID_PARAMETER);
            return SD_API_STATUS_INVALID_PARAMETER;
        }
    }
    if (!write) log_.back().value = buffer[0];
    return SD_API_STATUS_SUCCESS;
}

// ---- Data port ---------------------------------------------------------------

void TypeACard::TakeHostBytes(const uint8_t* data, size_t size, std::vector<std::pair<HciType, Bytes>>* packets) {
    // Runs with lock_ held. A transfer may carry part of a packet or parts of several, so bytes
    // collect here and finished packets go to the caller's list, to be passed on after the lock is
    // released.
    from_host_.insert(from_host_.end(), data, data + size);
    while (from_host_.size() >= kTypeAHeadSize) {
        size_t total = from_host_[0] | (from_host_[1] << 8) | (static_cast<size_t>(from_host_[2]) << 16);
        uint8_t service = from_host_[3];
        // Such a length cannot even cover the head, and the start of the next packet is unknown,
        // so everything gathered is thrown away. A total of 0 would also make the range copied
        // below run backwards.
        if (total < kTypeAHeadSize) {
            protocol_errors_.push_back("head with length " + std::to_string(total));
            from_host_.clear();
            corrupt_ = false;
            return;
        }
        // The packet is not complete; its bytes stay for the next transfer.
        if (from_host_.size() < total) return;
        Bytes packet(from_host_.begin() + kTypeAHeadSize, from_host_.begin() + static_cast<std::ptrdiff_t>(total));
        from_host_.erase(from_host_.begin(), from_host_.begin() + static_cast<std::ptrdiff_t>(total));
        // The mark spoils just the first packet that completes after the failed chunk. Packets
        // behind it in the same bytes are handled normally.
        if (corrupt_) {
            ++dropped_corrupt_;
            corrupt_ = false;
        } else if (service >= 1 && service <= 3) {
            packets->emplace_back(static_cast<HciType>(service), std::move(packet));
        } else {
            // The host may send services 1 to 3. Others, such as 4, which marks events to the
            // host, are recorded and their bytes dropped.
            protocol_errors_.push_back("host sent service " + std::to_string(service));
        }
    }
}

// Needs lock_ and a packet being served. serving_ must be false before Promote runs, or the next
// packet would not be brought up.
void TypeACard::FinishPacket() {
    to_host_.pop_front();
    serving_ = false;
    read_position_ = 0;
    Promote();
}

// Starts serving the front packet if none is being served. It does nothing otherwise, so it can be
// called after each change to the queue.
void TypeACard::Promote() {
    if (serving_ || to_host_.empty()) return;
    serving_ = true;
    read_position_ = 0;
    interrupt_status_ |= kPacketWaiting;
    changed_.notify_all();
}

SD_API_STATUS TypeACard::BusRequest(UCHAR command, DWORD argument, SD_TRANSFER_CLASS transfer,
                                    SD_RESPONSE_TYPE response_type, PSD_COMMAND_RESPONSE response, ULONG blocks,
                                    ULONG block_size, PUCHAR buffer) {
    std::vector<std::pair<HciType, Bytes>> packets;
    {
        std::lock_guard<std::mutex> guard(lock_);
        bool write = transfer == SD_WRITE;
        SdOperation op{write ? SdStep::kCmd53Write : SdStep::kCmd53Read};
        op.function = static_cast<uint8_t>((argument >> SD_CMD53_FUNCTION_SHIFT) & SD_CMD53_FUNCTION_MASK);
        op.address = (argument >> SD_CMD53_REGISTER_SHIFT) & SD_CMD53_REGISTER_MASK;
        op.count = block_size;
        SD_API_STATUS status = Begin(op);
        if (response) response->ResponseType = response_type;
        if (!SD_API_SUCCESS(status)) {
            // These bytes are lost, so a packet completed from here on would have a hole in it.
            // TakeHostBytes drops it because of this mark.
            if (write) corrupt_ = true;  // the chunk did not arrive whole
            return status;
        }
        uint32_t count = argument & SD_CMD53_COUNT_MASK;
        // In CMD53 byte mode a count of 0 stands for the largest transfer, so a full-size block
        // may arrive with a 0 in the argument.
        if (count == 0) count = SD_CMD53_MAX_BYTE_COUNT;
        // The first rule that is broken names the error. The checks come after Begin, so a refused
        // command is still counted and logged, and none of its data is taken.
        std::string error;
        if (command != SD_IO_RW_EXTENDED)
            error = "command " + std::to_string(command);
        else if (transfer == SD_COMMAND)
            error = "CMD53 without data";
        else if (((argument & SD_CMD53_RW_FLAG) != 0) != write)
            error = "CMD53 direction flag";
        else if (op.function != config_.function)
            error = "CMD53 function " + std::to_string(op.function);
        else if (argument & SD_CMD53_BLOCK_MODE)
            error = "CMD53 block mode";
        else if (op.address != 0)
            error = "CMD53 address " + std::to_string(op.address);
        else if (blocks != 1 || block_size > SD_CMD53_MAX_BYTE_COUNT || count != block_size)
            error = "CMD53 count " + std::to_string(count) + " for " + std::to_string(blocks) + "x" +
                    std::to_string(block_size);
        if (!error.empty()) {
            protocol_errors_.push_back(error);
            SetLastStatus(SD_API_STATUS_INVALID_PARAMETER);
            return SD_API_STATUS_INVALID_PARAMETER;
        }
        if (write) {
            TakeHostBytes(buffer, block_size, &packets);
        } else {
            if (!serving_) {
                // The host gets zeros and a success status; the mistake is kept for
                // ProtocolErrors().
                protocol_errors_.push_back("read with no packet waiting");
                std::memset(buffer, 0, block_size);
            } else {
                // The reference ends with the packet: FinishPacket below pops it, so it must not
                // be used after that call.
                const Bytes& packet = to_host_.front();
                // Bytes beyond the end are filled with 0. With a 6-byte packet at position 4, a
                // 4-byte read gives two real bytes and two zeros, and one error is recorded.
                for (ULONG i = 0; i < block_size; ++i)
                    buffer[i] = read_position_ + i < packet.size() ? packet[read_position_ + i] : 0;
                if (read_position_ + block_size > packet.size()) protocol_errors_.push_back("read past the packet");
                read_position_ += block_size;
                // Without acknowledgements, reading the last byte is what frees the place for the
                // next packet.
                if (!acknowledge_mode_ && read_position_ >= packet.size()) FinishPacket();
            }
        }
    }
    // The lock is released by now. An answer that comes back through ToHost during this call takes
    // lock_ in QueueRaw and would deadlock if it were still held.
    for (auto& [type, packet] : packets) link_.FromHost(type, packet);
    return SD_API_STATUS_SUCCESS;
}

// ---- Packets for the host ----------------------------------------------------

void TypeACard::ToHost(HciType type, const Bytes& packet) {
    // A 3-byte event gets the length 7, as the head counts too.
    Bytes raw = Head(packet.size() + kTypeAHeadSize, static_cast<uint8_t>(type));
    raw.insert(raw.end(), packet.begin(), packet.end());
    QueueRaw(std::move(raw));
}

void TypeACard::QueueRaw(Bytes raw) {
    std::lock_guard<std::mutex> guard(lock_);
    // Packets for a pulled card are dropped without an error.
    if (removed_) return;
    to_host_.push_back(std::move(raw));
    Promote();
}

// Holding stops new callbacks but not one already running. The status bit is still set meanwhile,
// so a packet that arrives is reported once the hold ends.
void TypeACard::HoldInterrupts(bool held) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = held;
    changed_.notify_all();
}

bool TypeACard::HostQueueIdle() const {
    std::lock_guard<std::mutex> guard(lock_);
    // The client usually acknowledges inside its callback, so the queue can be empty while the
    // callback is still at work. Checking both lets a test rely on the callback having finished.
    return to_host_.empty() && !in_callback_;
}

size_t TypeACard::HostQueueSize() const {
    std::lock_guard<std::mutex> guard(lock_);
    return to_host_.size();
}

// ---- Interrupts --------------------------------------------------------------

SD_API_STATUS TypeACard::ConnectInterrupt(PSD_INTERRUPT_CALLBACK callback) {
    std::unique_lock<std::mutex> lock(lock_);
    if (SD_API_STATUS s = Begin({SdStep::kConnectInterrupt}); !SD_API_SUCCESS(s)) return s;
    // Ends the thread of an earlier connection, including one that disconnected from its own
    // callback and is still waiting to be joined. A failure in Begin returns before this and
    // leaves the old connection in place.
    StopInterruptThread(lock);
    interrupt_callback_ = callback;
    // Reset after the old thread is joined and before the new one starts; otherwise the new one
    // would stop at once.
    stop_thread_ = false;
    // The new thread first waits for lock_, which is held here until the return, so its id is
    // stored before a callback can run and DisconnectInterrupt can compare against it.
    interrupt_thread_ = std::thread([this] { InterruptLoop(); });
    interrupt_thread_id_ = interrupt_thread_.get_id();
    return SD_API_STATUS_SUCCESS;
}

void TypeACard::DisconnectInterrupt() {
    std::unique_lock<std::mutex> lock(lock_);
    interrupt_callback_ = nullptr;
    // A disconnect from inside the callback comes on the interrupt thread, which cannot join
    // itself. It leaves its loop after the callback returns, and the next connect, an outside
    // disconnect or the destructor joins it.
    if (std::this_thread::get_id() == interrupt_thread_id_) {
        stop_thread_ = true;  // joined later, not from itself
        return;
    }
    StopInterruptThread(lock);
}

// The loop needs lock_ to see the stop flag, so the lock is released for the join and taken again;
// other state may have changed by the return. The thread is moved out first, so a second caller in
// that gap finds nothing to join. Not to be called on the interrupt thread.
void TypeACard::StopInterruptThread(std::unique_lock<std::mutex>& lock) {
    if (!interrupt_thread_.joinable()) return;
    stop_thread_ = true;
    changed_.notify_all();
    std::thread thread = std::move(interrupt_thread_);
    interrupt_thread_id_ = {};
    lock.unlock();
    thread.join();
    lock.lock();
}

// Needs lock_. This is a level and not an edge: while the waiting bit stays set the answer stays
// true, so a client that returns without clearing it is called again at once.
bool TypeACard::CanInterrupt() const {
    return interrupt_callback_ && !removed_ && !held_ && (interrupt_enable_ & 1) &&
           (interrupt_status_ & kPacketWaiting);
}

void TypeACard::InterruptLoop() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_thread_ || CanInterrupt(); });
        // Stopping comes before a waiting packet, so no callback starts once a stop has been asked
        // for.
        if (stop_thread_) return;
        // Copied under the lock, since a disconnect or a new registration may change these members
        // while the callback runs.
        PSD_INTERRUPT_CALLBACK callback = interrupt_callback_;
        SD_DEVICE_HANDLE device = device_;
        PVOID context = context_;
        in_callback_ = true;
        ++callbacks_;
        // The callback reads and writes registers and fetches packets, and those calls take lock_.
        lock.unlock();
        callback(device, context);
        lock.lock();
        in_callback_ = false;
        changed_.notify_all();
    }
}

}  // namespace host::cards
