/*
 * Models the card as a UART shared by two sides under one mutex, with a condition variable that
 * wakes the worker when state changes. Host writes enter through IoWrite; the worker has
 * TakeFromHost cut them into frames and passes the packets to the controller over link_. The
 * controller's packets return through ToHost, wait in line_ and move by Feed into the receive
 * FIFO, which the host empties with IoRead, usually from its interrupt handler. The UART's
 * registers answer only after Configure, and the handler runs only while the card is present,
 * configured and not held.
 */
#include "cards/cf_card.h"

#include <algorithm>

namespace host::cards {

using namespace uart;

namespace {

// The CIS size code of a field that holds `value`: 1, 2 or 4 bytes.
uint8_t SizeCode(uint32_t value) { return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 3; }

// Size code 3 means four bytes, while 1 and 2 are their own byte counts.
void PutLittleEndian(Bytes* out, uint32_t value, uint8_t size_code) {
    for (int i = 0; i < (size_code == 3 ? 4 : size_code); ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The configuration table entry as the CIS stores it (PC Card Metaformat):
// the index with its default and interface flags, the interface (I/O and
// memory), the feature selection (Vcc, I/O space, interrupt), Vcc nominal
// 5.0 V, the card's I/O range and a level interrupt on any line.
Bytes ConfigTableEntry(const CfCardConfig& c) {
    Bytes entry = {static_cast<uint8_t>(0xC0 | (c.config_index & 0x3F)), 0x01, 0x19, 0x01, 0x55};
    // The CIS stores a range's length minus one. With io_base 0x3F8 and io_length 0x100, last is
    // 0xFF, the size codes are 2 and 1, the descriptor byte is 0x60 and the bytes F8 03 FF follow.
    // A zero length is stored as 0, the same as a length of one.
    uint32_t last = c.io_length ? c.io_length - 1 : 0;
    uint8_t base_size = SizeCode(c.io_base), length_size = SizeCode(last);
    entry.push_back(0xC0 | 16);  // ranges follow, 8-bit access, 16 address lines
    entry.push_back(static_cast<uint8_t>((length_size << 6) | (base_size << 4)));  // one range
    PutLittleEndian(&entry, c.io_base, base_size);
    PutLittleEndian(&entry, last, length_size);
    entry.insert(entry.end(), {0x30, 0xFF, 0xFF});  // level mode, any of IRQ 0-15
    return entry;
}

}  // namespace

// Byte 1 and any pad byte keep the zero they were created with. The length field leaves the pad
// out: a 3-byte payload gives 8 bytes with length 3. Nothing here checks the payload against
// kCfMaxPayload.
Bytes CfFrame(uint8_t type, const Bytes& payload) {
    // Sized once and filled (g++ 12 misreads an insert after a brace list as out of bounds).
    Bytes frame(4 + payload.size() + (payload.size() & 1), 0);
    frame[0] = type;
    frame[2] = static_cast<uint8_t>(payload.size());
    frame[3] = static_cast<uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

std::shared_ptr<CfCard> CfCard::Create(CfCardConfig config, std::shared_ptr<HciEndpoint> endpoint) {
    auto card = std::shared_ptr<CfCard>(new CfCard(std::move(config), std::move(endpoint)));
    // The thread starts only after the constructor is done, since Worker uses nearly every member.
    // It captures a raw pointer because a shared_ptr held by the thread would keep the card alive
    // and its destructor would never run.
    card->worker_ = std::thread([raw = card.get()] { raw->Worker(); });
    return card;
}

CfCard::CfCard(CfCardConfig config, std::shared_ptr<HciEndpoint> endpoint)
    : config_(config),
      link_(this, std::move(endpoint)),
      uart_(config.transmit_fifo, config.receive_fifo),
      ready_on_(config.ready_indications) {}

CfCard::~CfCard() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        changed_.notify_all();
    }
    // The join must come before the members go away, as Worker still uses the lock and the UART
    // until it sees stop_.
    if (worker_.joinable()) worker_.join();
}

// ---- The line towards the host ---------------------------------------------

void CfCard::ToHost(HciType type, const Bytes& packet) {
    uint8_t frame_type = type == HciType::kEvent ? kCfFrameEvent : type == HciType::kAcl ? kCfFrameAcl : kCfFrameSco;
    QueueLineBytes(CfFrame(frame_type, packet));
}

void CfCard::QueueLineBytes(const Bytes& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    // The whole buffer is queued under one lock, so frames sent from different threads do not mix.
    // The queue has no limit; bytes wait here until the FIFO has room.
    for (uint8_t b : bytes) line_.emplace_back(b, false);
    changed_.notify_all();
}

void CfCard::InjectOverrun(size_t extra) {
    std::lock_guard<std::mutex> guard(lock_);
    while (uart_.ReceiveRoom() > 0) uart_.Receive(0x00);
    // These bytes skip line_ and go straight into the full FIFO. The zeros that filled it stay
    // there for the host to read.
    for (size_t i = 0; i < extra; ++i) uart_.Receive(0x00);
    changed_.notify_all();
}

void CfCard::InjectFramingError(uint8_t byte) {
    std::lock_guard<std::mutex> guard(lock_);
    // The bad byte takes its turn behind the bytes already queued.
    line_.emplace_back(byte, true);
    changed_.notify_all();
}

void CfCard::HoldTransmitter(bool held) {
    std::lock_guard<std::mutex> guard(lock_);
    transmitter_held_ = held;
    changed_.notify_all();
}

void CfCard::SetReadyIndications(bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    // No wakeup is needed because the worker does not wait on this flag. Turning it on does not
    // make up for indications skipped earlier; GiveReadyIndication sends one whatever the flag
    // says.
    ready_on_ = on;
}

void CfCard::GiveReadyIndication() {
    std::lock_guard<std::mutex> guard(lock_);
    ReadyIndication();
}

void CfCard::HoldInterrupts(bool held) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = held;
    changed_.notify_all();
}

bool CfCard::LineIdle() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Bytes left in the receive FIFO count only through the interrupt line, and packets the worker
    // is just handing to the controller are not covered.
    return line_.empty() && !in_handler_ && uart_.TransmitPending() == 0 && !uart_.InterruptAsserted();
}

// The caller must hold lock_, which is not recursive. CTS is flipped, not set, so each call is a
// change the host can see, whatever the level was before.
void CfCard::ReadyIndication() {
    uart_.SetModemInputs(static_cast<uint8_t>(uart_.modem_inputs() ^ kMsrCts));
    ++ready_indications_;
    changed_.notify_all();
}

// The caller must hold lock_. Bytes that do not fit stay in line_ until a later read makes room,
// and the UART is told each time whether more are waiting.
void CfCard::Feed() {
    while (!line_.empty() && uart_.ReceiveRoom() > 0) {
        uart_.Receive(line_.front().first, line_.front().second);
        line_.pop_front();
    }
    uart_.SetLineIdle(line_.empty());
}

// ---- Frames from the host ------------------------------------------------------

void CfCard::TakeFromHost(std::vector<std::pair<HciType, Bytes>>* packets) {
    // Runs with lock_ held. A frame may arrive over several calls, so parse_ keeps the unfinished
    // part between them.
    for (uint8_t byte : uart_.TakeTransmitted()) {
        // The mask lets 0x80 to 0x87 start a frame. Types without a case below are thus gathered
        // whole and reported once, instead of having their payload searched for frame starts.
        if (parse_.empty() && (byte & 0xF8) != 0x80) {
            protocol_errors_.push_back("byte " + std::to_string(byte) + " outside a frame");
            continue;
        }
        parse_.push_back(byte);
        if (parse_.size() == 2 && byte != 0) {
            protocol_errors_.push_back("frame byte 1 is " + std::to_string(byte));
            parse_.clear();
            continue;
        }
        if (parse_.size() < kCfFrameHead) continue;
        // Low byte first: 0x58 0x01 is 88 + 256 = 344, the largest length accepted. On a larger
        // one only the head is dropped, and the bytes after it are examined as possible frame
        // starts.
        size_t length = parse_[2] | (parse_[3] << 8);
        if (length > kCfMaxPayload) {
            protocol_errors_.push_back("frame length " + std::to_string(length));
            parse_.clear();
            continue;
        }
        // The pad must arrive before the frame is complete, or it would be taken for a byte
        // outside a frame. Length 5 needs 4 + 5 + 1 = 10 bytes.
        if (parse_.size() < kCfFrameHead + length + (length & 1)) continue;
        Bytes payload(parse_.begin() + kCfFrameHead,
                      parse_.begin() + static_cast<std::ptrdiff_t>(kCfFrameHead + length));
        // A wrong pad is only recorded; the frame is still taken.
        if ((length & 1) && parse_.back() != 0) protocol_errors_.push_back("pad byte not 0");
        switch (parse_[0]) {
            case kCfFrameControl:
                control_frames_.push_back(payload);
                break;
            case kCfFrameCommand:
                packets->emplace_back(HciType::kCommand, payload);
                break;
            case kCfFrameAcl:
                packets->emplace_back(HciType::kAcl, payload);
                break;
            case kCfFrameSco:
                packets->emplace_back(HciType::kSco, payload);
                break;
            default:
                protocol_errors_.push_back("frame type " + std::to_string(parse_[0]));
                break;
        }
        parse_.clear();
        // A complete frame of unknown type also gets its indication, while one rejected at its
        // head gets none.
        if (ready_on_) ReadyIndication();
    }
}

// ---- Firmware and interrupt line ------------------------------------------------

void CfCard::Worker() {
    std::unique_lock<std::mutex> lock(lock_);
    worker_id_ = std::this_thread::get_id();
    while (!stop_) {
        if (present_ && !transmitter_held_ && uart_.TransmitPending() > 0) {
            std::vector<std::pair<HciType, Bytes>> packets;
            TakeFromHost(&packets);
            if (!packets.empty()) {
                // The controller may answer at once through ToHost, which takes lock_ on this same
                // thread and would deadlock if it were still held.
                lock.unlock();
                for (auto& [type, packet] : packets) link_.FromHost(type, packet);
                lock.lock();
            }
            // State may have changed while the lock was free, so every condition is tested again
            // before the worker sleeps.
            continue;
        }
        if (present_) Feed();
        if (present_ && configured_ && handler_ && !held_ && uart_.InterruptAsserted()) {
            // The copy keeps the function alive while it runs unlocked, as SetInterruptHandler may
            // replace handler_ meanwhile.
            auto handler = handler_;
            in_handler_ = true;
            ++handler_calls_;
            lock.unlock();
            handler();
            lock.lock();
            in_handler_ = false;
            // Wakes a SetInterruptHandler call waiting for the handler to end. The loop then calls
            // the handler again if the line is still asserted, as a level interrupt does.
            changed_.notify_all();
            continue;
        }
        changed_.wait(lock);
    }
}

void CfCard::SetInterruptHandler(std::function<void()> handler) {
    std::unique_lock<std::mutex> lock(lock_);
    // Tested before the move, which leaves the source in an unspecified state.
    bool disconnect = !handler;
    handler_ = std::move(handler);
    changed_.notify_all();
    // On the worker thread this wait would never end, since in_handler_ is cleared only after the
    // handler returns. Replacing one handler with another does not wait, so the old one may still
    // be running.
    if (disconnect && std::this_thread::get_id() != worker_id_) changed_.wait(lock, [this] { return !in_handler_; });
}

// ---- Card services' view -----------------------------------------------------------

bool CfCard::Present() const {
    std::lock_guard<std::mutex> guard(lock_);
    return present_;
}

void CfCard::Remove() {
    std::lock_guard<std::mutex> guard(lock_);
    // The handler and the configured flag stay as they are; a handler already running is not
    // waited for.
    present_ = false;
    changed_.notify_all();
}

std::vector<std::pair<uint8_t, Bytes>> CfCard::Cis(uint8_t) const {
    const CfCardConfig& c = config_;
    return {
        {CISTPL_MANFID,
         {static_cast<uint8_t>(c.manufacturer), static_cast<uint8_t>(c.manufacturer >> 8),
          static_cast<uint8_t>(c.card_id), static_cast<uint8_t>(c.card_id >> 8)}},
        {CISTPL_FUNCID, {0x02, 0x00}},                              // serial port function
        {CISTPL_CONFIG, {0x01, c.config_index, 0x00, 0x01, 0x07}},  // registers at 0x100: COR, CCSR, PRR
        {CISTPL_CFTABLE_ENTRY, ConfigTableEntry(c)},
    };
}

// Built separately from ConfigTableEntry, so a change to one must be made in the other. Here
// IOLength holds the length itself, not length minus one.
std::vector<PARSED_CFTABLE> CfCard::ConfigTable(uint8_t) const {
    PARSED_CFTABLE entry{};
    entry.ConfigIndex = config_.config_index;
    entry.ContainsDefaults = 1;
    entry.IFacePresent = 1;
    entry.IFaceType = 1;  // I/O and memory
    entry.VccDescr.ValidMask = 1;
    entry.VccDescr.NominalV = 500;
    entry.IOAccess = 1;  // 8-bit
    entry.NumIOEntries = 1;
    entry.IOBase[0] = config_.io_base;
    entry.IOLength[0] = config_.io_length;
    return {entry};
}

void CfCard::Reset(uint8_t) {
    std::lock_guard<std::mutex> guard(lock_);
    // A fresh UART, an empty parser and an empty queue drop everything in transit. The configured
    // flag, the handler and the recorded observations survive.
    uart_ = Uart16550(config_.transmit_fifo, config_.receive_fifo);
    parse_.clear();
    line_.clear();
    changed_.notify_all();
}

void CfCard::Configure(const CARD_CONFIG_INFO&) {
    std::lock_guard<std::mutex> guard(lock_);
    configured_ = true;
    changed_.notify_all();
}

void CfCard::Unconfigure() {
    std::lock_guard<std::mutex> guard(lock_);
    configured_ = false;
    changed_.notify_all();
}

bool CfCard::UartRegister(uint32_t address, int* reg) const {
    uint32_t base = config_.io_base + kCfUartOffset;
    // With io_base 0x300 the UART takes 0x360 to 0x367, so 0x362 is register 2 and 0x368 is
    // refused.
    if (address < base || address >= base + 8) return false;
    *reg = static_cast<int>(address - base);
    return true;
}

bool CfCard::IoRead(uint32_t address, uint8_t* value) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!present_) return false;
    int reg;
    if (!configured_ || !UartRegister(address, &reg)) {
        *value = 0xFF;  // nothing decodes the address
        return true;
    }
    *value = uart_.Read(reg);
    // Reading a byte may free a FIFO slot, and refilling at once lets a host that drains in a loop
    // read past the FIFO depth without waiting for the worker.
    if (reg == kData) Feed();
    changed_.notify_all();
    return true;
}

bool CfCard::IoWrite(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!present_) return false;
    int reg;
    if (!configured_ || !UartRegister(address, &reg)) return true;
    // RTS and the divisor latch are sampled before the write, which may change either.
    bool rts_before = uart_.modem_control() & kMcrRts;
    bool latch = uart_.line_control() & kLcrDivisorLatch;
    uart_.Write(reg, value);
    // With the latch set, register 0 is the divisor's low byte and not data, so it is recorded.
    if (reg != kData || latch) register_writes_.emplace_back(reg, value);
    // Only a rise of RTS counts; writing it again while set gives no indication.
    if (reg == kModemControl && !rts_before && (uart_.modem_control() & kMcrRts) && ready_on_) ReadyIndication();
    changed_.notify_all();
    return true;
}

// ---- Observations ------------------------------------------------------------------

std::vector<Bytes> CfCard::ControlFrames() const {
    std::lock_guard<std::mutex> guard(lock_);
    return control_frames_;
}

std::vector<std::string> CfCard::ProtocolErrors() const {
    std::lock_guard<std::mutex> guard(lock_);
    return protocol_errors_;
}

std::vector<std::pair<int, uint8_t>> CfCard::RegisterWrites() const {
    std::lock_guard<std::mutex> guard(lock_);
    return register_writes_;
}

uint64_t CfCard::InterruptCalls() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Counted before the handler is entered, so a running call is included.
    return handler_calls_;
}

uint64_t CfCard::ReadyIndications() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ready_indications_;
}

uint64_t CfCard::TransmitLost() const {
    std::lock_guard<std::mutex> guard(lock_);
    return uart_.transmit_lost();
}

bool CfCard::Configured() const {
    std::lock_guard<std::mutex> guard(lock_);
    return configured_;
}

bool CfCard::InterruptConnected() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Tells only that a handler is set, not that the card could call it now.
    return static_cast<bool>(handler_);
}

uint8_t CfCard::Peek(int reg) const {
    std::lock_guard<std::mutex> guard(lock_);
    switch (reg) {
        case kInterruptEnable:
            return uart_.interrupt_enable();
        case kLineControl:
            return uart_.line_control();
        case kModemControl:
            return uart_.modem_control();
        default:
            // Other registers give 0, which looks the same as a register that holds 0.
            return 0;
    }
}

}  // namespace host::cards
