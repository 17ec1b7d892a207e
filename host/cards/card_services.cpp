/*
 * Simulates the card services that pcmcia.dll exports: clients register, read a card's tuples, and
 * claim windows, an interrupt and a configuration on a socket. The entry points share one record
 * of sockets, clients and windows under one mutex; resets, interrupt handlers and configurations
 * reach the card model after the mutex is released. InsertPcCard puts a card in a socket,
 * RemovePcCard pulls it and calls the clients, and ForgetPcCard then drops the socket's record.
 * Entry-point calls are logged and numbered, so that chosen calls can be made to fail.
 */
#include "cards/card_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "cards/io_window.h"
#include "modules/module_table.h"

namespace host::cards {
namespace {

// parms is a copy taken at registration. CardSetEventMask changes the mask in it, and its client
// data goes back to the client in the removal callback.
struct Client {
    CLIENT_CALLBACK callback = nullptr;
    CARD_REGISTER_PARMS parms{};
};

// mapping stays null from CardRequestWindow until CardMapWindow succeeds; the socket's state
// counts the two stages separately.
struct Window {
    UINT_PTR client = 0;
    CARD_WINDOW_PARMS parms{};
    std::unique_ptr<IoWindow> mapping;
};

// irq_client and config_client hold client handles, with 0 for none, so the interrupt and the
// configuration each have one owner at a time. The record outlives the removal of its card and
// goes only with ForgetPcCard.
struct Socket {
    std::shared_ptr<PcCard> card;
    uint32_t stride = 1;
    UINT_PTR irq_client = 0;
    UINT_PTR config_client = 0;
    SocketState state;
};

// A run of calls that must fail, numbered from first to first + count - 1. The numbers count calls
// of this name, or calls of any name if the name is empty.
struct Failure {
    std::string name;
    uint64_t first, count;
};

// lock guards every other field. The call counters only grow, because the failure runs are
// expressed in their numbers.
struct Services {
    std::mutex lock;
    std::map<uint8_t, Socket> sockets;
    std::map<UINT_PTR, Client> clients;
    std::map<UINT_PTR, Window> windows;
    // Clients and windows draw from the same counter, so a window handle is not mistaken for a
    // client handle. Starting above 0 leaves 0 and null free to mean none.
    UINT_PTR next_handle = 0x100;
    std::map<std::string, uint64_t> calls_by_name;
    uint64_t calls = 0;
    std::vector<Failure> failures;
    std::vector<std::string> log;
};

Services& TheServices() {
    static Services* services = new Services;  // outlives static teardown
    return *services;
}

// Logs a call and tells whether it must fail. Called under the lock.
bool Called(Services& s, const char* name) {
    // Both numbers are taken before the increment, so the first call is number 0. The entry points
    // come here before they check their arguments, so a call with bad arguments also uses up a
    // number.
    uint64_t any = s.calls++;
    uint64_t mine = s.calls_by_name[name]++;
    s.log.emplace_back(name);
    for (const Failure& f : s.failures) {
        // UINT64_MAX marks a run that belongs to another name.
        uint64_t n = f.name.empty() ? any : (f.name == name ? mine : UINT64_MAX);
        // With first 4 and count 2, calls 4 and 5 fail: 5 - 4 is below 2, but 6 - 4 is not.
        // Subtracting avoids the overflow that first + count would have with a very large count.
        if (n != UINT64_MAX && n >= f.first && n - f.first < f.count) return true;
    }
    return false;
}

// Null for an unknown socket and for one without a card object. A removed card still passes,
// because its pointer stays in the record; callers that need the card in place also ask Present().
Socket* FindSocket(Services& s, CARD_SOCKET_HANDLE h) {
    auto it = s.sockets.find(h.uSocket);
    return it == s.sockets.end() || !it->second.card ? nullptr : &it->second;
}

// A window's view of the card: card address = base + offset / stride; the
// other byte lanes of a wide stride read as a floating bus.
class WindowHandler : public IoWindowHandler {
public:
    // The weak reference keeps a mapping from prolonging the card's life; once the card object is
    // gone, reads and writes return false.
    WindowHandler(std::weak_ptr<PcCard> card, uint32_t base, uint32_t stride)
        : card_(std::move(card)), base_(base), stride_(stride) {}
    bool Read(uint32_t offset, uint8_t* value) override {
        auto card = card_.lock();
        if (!card) return false;
        // With base 0x3F8 and stride 4, offset 8 reaches card address 0x3FA, while offsets 9 to 11
        // have no card byte behind them and read as 0xFF.
        if (offset % stride_) {
            *value = 0xFF;
            return card->Present();
        }
        return card->IoRead(base_ + offset / stride_, value);
    }
    bool Write(uint32_t offset, uint8_t value) override {
        auto card = card_.lock();
        if (!card) return false;
        // A write to an unused lane is dropped, and the result still tells whether the card is
        // present.
        if (offset % stride_) return card->Present();
        return card->IoWrite(base_ + offset / stride_, value);
    }

private:
    std::weak_ptr<PcCard> card_;
    uint32_t base_, stride_;
};

// What a client or socket release hands back, done after the lock.
struct Released {
    std::vector<std::unique_ptr<IoWindow>> mappings;
    // Shared pointers keep the cards alive until Run, even if their socket is forgotten in
    // between.
    std::vector<std::shared_ptr<PcCard>> irq_off;
    std::vector<std::shared_ptr<PcCard>> unconfigure;
    // Must be called with the services lock released: an interrupt or card handler that came back
    // to an entry point from here would otherwise deadlock.
    void Run() {
        mappings.clear();
        for (auto& card : irq_off) card->SetInterruptHandler({});
        for (auto& card : unconfigure) card->Unconfigure();
    }
};

// Takes back what a client holds on any socket: windows first, then interrupts and configurations.
// Only the records change here; the work on mappings and cards is collected in out for
// Released::Run. The caller holds the lock.
void ReleaseClientLocked(Services& s, UINT_PTR client, Released* out) {
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second.client == client) {
            auto sock = s.sockets.find(it->second.parms.hSocket.uSocket);
            if (sock != s.sockets.end()) {
                // A mapped window counts in both totals, an unmapped one only in windows, so both
                // must be lowered to match.
                if (it->second.mapping) --sock->second.state.mapped_windows;
                --sock->second.state.windows;
            }
            if (it->second.mapping) out->mappings.push_back(std::move(it->second.mapping));
            it = s.windows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [number, socket] : s.sockets) {
        if (socket.irq_client == client) {
            socket.irq_client = 0;
            socket.state.irq = false;
            if (socket.card) out->irq_off.push_back(socket.card);
        }
        if (socket.config_client == client) {
            socket.config_client = 0;
            socket.state.configured = false;
            if (socket.card) out->unconfigure.push_back(socket.card);
        }
    }
}

// The status of a call that a failure run picks; entry points that return a handle or a pointer
// give null instead.
constexpr STATUS kFailed = CERR_GENERAL_FAILURE;

// An entry point with nothing to do here but be counted (and fail on demand).
STATUS Accept(const char* name) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    return Called(s, name) ? kFailed : CERR_SUCCESS;
}

// Takes what `client` holds on `socket` (its interrupt or its configuration)
// back; returns the card to tell, or null with *status set.
std::shared_ptr<PcCard> ReleaseHeld(const char* name, CARD_CLIENT_HANDLE client, CARD_SOCKET_HANDLE socket,
                                    UINT_PTR Socket::*holder, bool SocketState::*flag, STATUS* status) {
    // The member pointers select the interrupt pair or the configuration pair, so both releases
    // share one ownership check. A handle other than the holder's gets CERR_BAD_HANDLE and changes
    // nothing. On success the record is already free when the caller tells the card, which it does
    // after this lock is released.
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    *status = kFailed;
    if (Called(s, name)) return nullptr;
    Socket* sock = FindSocket(s, socket);
    *status = !sock                                                 ? CERR_BAD_SOCKET
              : sock->*holder != reinterpret_cast<UINT_PTR>(client) ? CERR_BAD_HANDLE
                                                                    : CERR_SUCCESS;
    if (*status != CERR_SUCCESS) return nullptr;
    sock->*holder = 0;
    sock->state.*flag = false;
    return sock->card;
}

// ---- Entry points -------------------------------------------------------------

CARD_CLIENT_HANDLE CardRegisterClient(CLIENT_CALLBACK callback, PCARD_REGISTER_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    // Called stands first in the condition so that a call with null arguments is still logged and
    // counted.
    if (Called(s, "CardRegisterClient") || callback == nullptr || parms == nullptr) return nullptr;
    UINT_PTR handle = s.next_handle++;
    s.clients[handle] = Client{callback, *parms};
    // Sockets known at this moment remember the parameters for GetSocketState; a socket first
    // inserted later does not receive them.
    for (auto& [number, socket] : s.sockets) socket.state.last_registration = *parms;
    return reinterpret_cast<CARD_CLIENT_HANDLE>(handle);
}

// The client leaves the table first, so a second call with the same handle gets CERR_BAD_HANDLE.
// Whatever it still held is then released on its behalf, so a client need not have given
// everything back.
STATUS CardDeregisterClient(CARD_CLIENT_HANDLE client) {
    Released released;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        if (Called(s, "CardDeregisterClient")) return kFailed;
        auto handle = reinterpret_cast<UINT_PTR>(client);
        if (!s.clients.erase(handle)) return CERR_BAD_HANDLE;
        ReleaseClientLocked(s, handle, &released);
    }
    released.Run();
    return CERR_SUCCESS;
}

// Finds the tuple `desired` (0xFF: any) at or after index `from`.
STATUS FindTuple(Services& s, CARD_SOCKET_HANDLE socket, uint8_t desired, uint32_t from, PCARD_TUPLE_PARMS parms) {
    Socket* sock = FindSocket(s, socket);
    if (!sock) return CERR_BAD_SOCKET;
    if (!sock->card->Present()) return CERR_NO_CARD;
    auto cis = sock->card->Cis(socket.uFunction);
    // uCISOffset carries an index into the card's tuple list, not a byte position.
    // CardGetFirstTuple searches from 0 and CardGetNextTuple from one past the last match: after a
    // hit at index 2, the search resumes at 3.
    for (uint32_t i = from; i < cis.size(); ++i) {
        if (desired != CISTPL_END && cis[i].first != desired) continue;
        parms->uTupleCode = cis[i].first;
        // The link field is one byte, so a body of 300 bytes is reported as 255.
        parms->uTupleLink = static_cast<UINT8>(std::min<size_t>(cis[i].second.size(), 0xFF));
        parms->uCISOffset = i;
        return CERR_SUCCESS;
    }
    return CERR_NO_MORE_ITEMS;
}

STATUS CardGetFirstTuple(PCARD_TUPLE_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetFirstTuple")) return kFailed;
    if (parms == nullptr) return CERR_BAD_ARGS;
    return FindTuple(s, parms->hSocket, parms->uDesiredTuple, 0, parms);
}

STATUS CardGetNextTuple(PCARD_TUPLE_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetNextTuple")) return kFailed;
    if (parms == nullptr) return CERR_BAD_ARGS;
    // The caller has to pass the structure back with uCISOffset as the last search left it, since
    // no position is kept on this side. The desired code is read anew and may differ from the
    // previous search.
    return FindTuple(s, parms->hSocket, parms->uDesiredTuple, parms->uCISOffset + 1, parms);
}

STATUS CardGetTupleData(PCARD_DATA_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetTupleData")) return kFailed;
    if (parms == nullptr) return CERR_BAD_ARGS;
    Socket* sock = FindSocket(s, parms->hSocket);
    if (!sock) return CERR_BAD_SOCKET;
    if (!sock->card->Present()) return CERR_NO_CARD;
    auto cis = sock->card->Cis(parms->hSocket.uFunction);
    if (parms->uCISOffset >= cis.size()) return CERR_BAD_OFFSET;
    const auto& [code, body] = cis[parms->uCISOffset];
    // A caller that names a code must name the one at this index; CISTPL_END accepts whatever
    // tuple is there.
    if (parms->uDesiredTuple != CISTPL_END && parms->uDesiredTuple != code) return CERR_BAD_ARGS;
    // Two limits keep the copy inside both the body and the caller's buffer. With a 10-byte body
    // and uBufLen 16, offset 4 copies 6 bytes; offset 12 is cut to 10 and copies none, which still
    // counts as success.
    size_t offset = std::min<size_t>(parms->uTupleOffset, body.size());
    size_t n = std::min<size_t>(body.size() - offset, parms->uBufLen);
    // The data goes directly behind the structure, so the caller must allocate the structure's
    // size plus uBufLen bytes.
    std::memcpy(reinterpret_cast<uint8_t*>(parms + 1), body.data() + offset, n);
    parms->uTupleCode = code;
    parms->uTupleLink = static_cast<UINT8>(std::min<size_t>(body.size(), 0xFF));
    // uDataLen is what was copied, while uTupleLink describes the whole body, so a caller can tell
    // a partial read from the difference.
    parms->uDataLen = static_cast<UINT32>(n);
    return CERR_SUCCESS;
}

STATUS CardGetParsedTuple(CARD_SOCKET_HANDLE socket, UINT8 desired, PVOID buffer, PUINT items) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetParsedTuple")) return kFailed;
    if (buffer == nullptr || items == nullptr) return CERR_BAD_ARGS;
    Socket* sock = FindSocket(s, socket);
    if (!sock) return CERR_BAD_SOCKET;
    if (!sock->card->Present()) return CERR_NO_CARD;
    // Configuration table entries are the one kind of tuple that is delivered parsed.
    if (desired != CISTPL_CFTABLE_ENTRY) return CERR_BAD_TYPE;
    auto table = sock->card->ConfigTable(socket.uFunction);
    // On entry *items is the buffer's capacity in PARSED_CFTABLE entries, on return the number
    // copied. For a table of 3, room for 8 gives 3 and room for 2 gives 2, with the same success
    // status.
    UINT n = static_cast<UINT>(std::min<size_t>(*items, table.size()));
    std::memcpy(buffer, table.data(), n * sizeof(PARSED_CFTABLE));
    *items = n;
    return CERR_SUCCESS;
}

// The exclusive, socket mask and power calls keep no state: they check neither client nor socket
// and succeed unless a failure run picks them.
STATUS CardRequestExclusive(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE) { return Accept("CardRequestExclusive"); }

STATUS CardReleaseExclusive(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE) { return Accept("CardReleaseExclusive"); }

STATUS CardRequestSocketMask(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE, UINT16) { return Accept("CardRequestSocketMask"); }

STATUS CardReleaseSocketMask(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE) { return Accept("CardReleaseSocketMask"); }

STATUS CardGetEventMask(CARD_CLIENT_HANDLE client, PCARD_EVENT_MASK_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetEventMask")) return kFailed;
    auto it = s.clients.find(reinterpret_cast<UINT_PTR>(client));
    if (it == s.clients.end() || parms == nullptr) return CERR_BAD_HANDLE;
    parms->fEventMask = it->second.parms.fEventMask;
    return CERR_SUCCESS;
}

STATUS CardSetEventMask(CARD_CLIENT_HANDLE client, PCARD_EVENT_MASK_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardSetEventMask")) return kFailed;
    auto it = s.clients.find(reinterpret_cast<UINT_PTR>(client));
    if (it == s.clients.end() || parms == nullptr) return CERR_BAD_HANDLE;
    // Changes the client's own copy; last_registration in the sockets keeps the mask given at
    // registration.
    it->second.parms.fEventMask = parms->fEventMask;
    return CERR_SUCCESS;
}

STATUS CardResetFunction(CARD_CLIENT_HANDLE client, CARD_SOCKET_HANDLE socket) {
    std::shared_ptr<PcCard> card;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        if (Called(s, "CardResetFunction")) return kFailed;
        if (!s.clients.count(reinterpret_cast<UINT_PTR>(client))) return CERR_BAD_HANDLE;
        Socket* sock = FindSocket(s, socket);
        if (!sock) return CERR_BAD_SOCKET;
        // The card is used through this copy once the lock is released, so it stays alive even if
        // ForgetPcCard erases the socket meanwhile.
        card = sock->card;
    }
    if (!card->Present()) return CERR_NO_CARD;
    card->Reset(socket.uFunction);
    return CERR_SUCCESS;
}

// Reserves a window without mapping any memory. Each refusal gives null, be it an unknown client,
// an empty socket, an absent card or a size of 0, so the caller does not learn which it was.
CARD_WINDOW_HANDLE CardRequestWindow(CARD_CLIENT_HANDLE client, PCARD_WINDOW_PARMS parms) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardRequestWindow") || parms == nullptr) return nullptr;
    auto handle = reinterpret_cast<UINT_PTR>(client);
    if (!s.clients.count(handle)) return nullptr;
    Socket* sock = FindSocket(s, parms->hSocket);
    if (!sock || !sock->card->Present() || parms->uWindowSize == 0) return nullptr;
    UINT_PTR window = s.next_handle++;
    // The copied parameters are needed later: uWindowSize limits what CardMapWindow may map, and
    // hSocket leads back to the socket whose counts must be lowered on release.
    s.windows[window] = Window{handle, *parms, nullptr};
    ++sock->state.windows;
    sock->state.last_window = *parms;
    return reinterpret_cast<CARD_WINDOW_HANDLE>(window);
}

STATUS CardReleaseWindow(CARD_WINDOW_HANDLE window) {
    // Declared before the guard and therefore destroyed after it, so the mapping is torn down with
    // the lock already released.
    std::unique_ptr<IoWindow> mapping;
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardReleaseWindow")) return kFailed;
    auto it = s.windows.find(reinterpret_cast<UINT_PTR>(window));
    if (it == s.windows.end()) return CERR_BAD_WINDOW;
    auto sock = s.sockets.find(it->second.parms.hSocket.uSocket);
    if (sock != s.sockets.end()) {
        if (it->second.mapping) --sock->second.state.mapped_windows;
        --sock->second.state.windows;
    }
    mapping = std::move(it->second.mapping);
    s.windows.erase(it);
    return CERR_SUCCESS;
}

STATUS CardModifyWindow(CARD_WINDOW_HANDLE window, UINT16 attributes, UINT8 speed) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardModifyWindow")) return kFailed;
    auto it = s.windows.find(reinterpret_cast<UINT_PTR>(window));
    if (it == s.windows.end()) return CERR_BAD_WINDOW;
    // Only the record changes; memory that is already mapped is not touched.
    it->second.parms.fAttributes = attributes;
    it->second.parms.fAccessSpeed = speed;
    return CERR_SUCCESS;
}

PVOID CardMapWindow(CARD_WINDOW_HANDLE window, UINT32 card_address, UINT32 size, PUINT32 granularity) {
    // Holds a replaced mapping until after the guard is gone, as in CardReleaseWindow.
    std::unique_ptr<IoWindow> old;
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardMapWindow") || granularity == nullptr) return nullptr;
    auto it = s.windows.find(reinterpret_cast<UINT_PTR>(window));
    if (it == s.windows.end() || size == 0 || size > it->second.parms.uWindowSize) return nullptr;
    Socket* sock = FindSocket(s, it->second.parms.hSocket);
    if (!sock || !sock->card->Present()) return nullptr;
    auto handler = std::make_shared<WindowHandler>(sock->card, card_address, sock->stride);
    // size counts card bytes, and the memory is larger by the stride: 8 card bytes at stride 4
    // need 32 bytes of mapping.
    auto mapping = std::make_unique<IoWindow>(size_t{size} * sock->stride, handler);
    if (!mapping->ok()) return nullptr;
    // A window can be mapped again, so the count rises only the first time. The new mapping is
    // complete before the old one is given up; a call that fails leaves the old one in place.
    if (!it->second.mapping) ++sock->state.mapped_windows;
    old = std::move(it->second.mapping);
    it->second.mapping = std::move(mapping);
    sock->state.mapped_address = card_address;
    sock->state.mapped_size = size;
    *granularity = sock->stride;
    // Successive card bytes lie *granularity bytes apart from this address. The address is good
    // until the window is mapped again or released, its client deregisters, or the socket is
    // forgotten.
    return it->second.mapping->base();
}

STATUS CardGetStatus(PCARD_STATUS status) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardGetStatus")) return kFailed;
    if (status == nullptr) return CERR_BAD_ARGS;
    Socket* sock = FindSocket(s, status->hSocket);
    // The result is filled in before the socket is judged, so an unknown socket yields zeros
    // together with CERR_BAD_SOCKET. A known socket whose card is not present succeeds with a card
    // state of 0.
    status->fCardState = sock && sock->card->Present() ? EVENT_MASK_CARD_DETECT : 0;
    status->fSocketState = 0;
    return sock ? CERR_SUCCESS : CERR_BAD_SOCKET;
}

STATUS CardRequestIRQ(CARD_CLIENT_HANDLE client, CARD_SOCKET_HANDLE socket, CARD_ISR isr, UINT_PTR context) {
    std::shared_ptr<PcCard> card;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        if (Called(s, "CardRequestIRQ")) return kFailed;
        auto handle = reinterpret_cast<UINT_PTR>(client);
        if (!s.clients.count(handle)) return CERR_BAD_HANDLE;
        if (isr == nullptr) return CERR_BAD_ARGS;
        Socket* sock = FindSocket(s, socket);
        if (!sock) return CERR_BAD_SOCKET;
        if (!sock->card->Present()) return CERR_NO_CARD;
        // The interrupt is not shared: even its present holder gets CERR_IN_USE. Because the claim
        // is recorded under the lock, only one of two clients asking at once goes on to install
        // its handler.
        if (sock->irq_client) return CERR_IN_USE;
        sock->irq_client = handle;
        sock->state.irq = true;
        card = sock->card;
    }
    card->SetInterruptHandler([isr, context] { isr(context); });
    return CERR_SUCCESS;
}

STATUS CardReleaseIRQ(CARD_CLIENT_HANDLE client, CARD_SOCKET_HANDLE socket) {
    STATUS status;
    auto card = ReleaseHeld("CardReleaseIRQ", client, socket, &Socket::irq_client, &SocketState::irq, &status);
    // An empty handler takes the client's routine out. A null card means the release was refused,
    // and status already holds the reason.
    if (card) card->SetInterruptHandler({});
    return status;
}

STATUS CardRequestConfiguration(CARD_CLIENT_HANDLE client, PCARD_CONFIG_INFO config) {
    std::shared_ptr<PcCard> card;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        if (Called(s, "CardRequestConfiguration")) return kFailed;
        auto handle = reinterpret_cast<UINT_PTR>(client);
        if (!s.clients.count(handle)) return CERR_BAD_HANDLE;
        if (config == nullptr) return CERR_BAD_ARGS;
        Socket* sock = FindSocket(s, config->hSocket);
        if (!sock) return CERR_BAD_SOCKET;
        if (!sock->card->Present()) return CERR_NO_CARD;
        // A second request is refused even for the client that holds the configuration; it must
        // release it before asking for a new one.
        if (sock->config_client) return CERR_CONFIGURATION_LOCKED;
        sock->config_client = handle;
        sock->state.configured = true;
        // The request is kept byte for byte for GetSocketState. Releasing the configuration clears
        // the flag but leaves these bytes, so the last request can still be read afterwards.
        const auto* bytes = reinterpret_cast<const uint8_t*>(config);
        sock->state.configuration.assign(bytes, bytes + sizeof(*config));
        card = sock->card;
    }
    card->Configure(*config);
    return CERR_SUCCESS;
}

STATUS CardReleaseConfiguration(CARD_CLIENT_HANDLE client, CARD_SOCKET_HANDLE socket) {
    STATUS status;
    auto card = ReleaseHeld("CardReleaseConfiguration", client, socket, &Socket::config_client,
                            &SocketState::configured, &status);
    if (card) card->Unconfigure();
    return status;
}

STATUS CardAccessConfigurationRegister(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE, UINT8, UINT8, PUINT8 value) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardAccessConfigurationRegister")) return kFailed;
    // Only the pointer is checked; *value is neither read nor written.
    if (value == nullptr) return CERR_BAD_ARGS;
    return CERR_SUCCESS;
}

STATUS CardPowerOn(CARD_SOCKET_HANDLE) { return Accept("CardPowerOn"); }

STATUS CardPowerOff(CARD_SOCKET_HANDLE) { return Accept("CardPowerOff"); }

STATUS CardModifyConfiguration(CARD_CLIENT_HANDLE, CARD_SOCKET_HANDLE, PUINT16 attributes) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    if (Called(s, "CardModifyConfiguration")) return kFailed;
    return attributes ? CERR_SUCCESS : CERR_BAD_ARGS;
}

STATUS CardSystemPower(CARD_SOCKET_HANDLE, BOOL) { return Accept("CardSystemPower"); }

// Every entry point, by name.
const std::map<std::string, void*>& AllEntries() {
    // Must have a row for each name that CardServicesEntryNames can return, because
    // RegisterPcmciaModule looks names up with at(), which throws when one is absent.
    static const std::map<std::string, void*> entries = {
        {"CardRegisterClient", reinterpret_cast<void*>(&CardRegisterClient)},
        {"CardDeregisterClient", reinterpret_cast<void*>(&CardDeregisterClient)},
        {"CardGetFirstTuple", reinterpret_cast<void*>(&CardGetFirstTuple)},
        {"CardGetNextTuple", reinterpret_cast<void*>(&CardGetNextTuple)},
        {"CardGetTupleData", reinterpret_cast<void*>(&CardGetTupleData)},
        {"CardGetParsedTuple", reinterpret_cast<void*>(&CardGetParsedTuple)},
        {"CardRequestExclusive", reinterpret_cast<void*>(&CardRequestExclusive)},
        {"CardReleaseExclusive", reinterpret_cast<void*>(&CardReleaseExclusive)},
        {"CardRequestSocketMask", reinterpret_cast<void*>(&CardRequestSocketMask)},
        {"CardReleaseSocketMask", reinterpret_cast<void*>(&CardReleaseSocketMask)},
        {"CardGetEventMask", reinterpret_cast<void*>(&CardGetEventMask)},
        {"CardSetEventMask", reinterpret_cast<void*>(&CardSetEventMask)},
        {"CardResetFunction", reinterpret_cast<void*>(&CardResetFunction)},
        {"CardRequestWindow", reinterpret_cast<void*>(&CardRequestWindow)},
        {"CardReleaseWindow", reinterpret_cast<void*>(&CardReleaseWindow)},
        {"CardModifyWindow", reinterpret_cast<void*>(&CardModifyWindow)},
        {"CardMapWindow", reinterpret_cast<void*>(&CardMapWindow)},
        {"CardGetStatus", reinterpret_cast<void*>(&CardGetStatus)},
        {"CardRequestIRQ", reinterpret_cast<void*>(&CardRequestIRQ)},
        {"CardReleaseIRQ", reinterpret_cast<void*>(&CardReleaseIRQ)},
        {"CardRequestConfiguration", reinterpret_cast<void*>(&CardRequestConfiguration)},
        {"CardReleaseConfiguration", reinterpret_cast<void*>(&CardReleaseConfiguration)},
        {"CardAccessConfigurationRegister", reinterpret_cast<void*>(&CardAccessConfigurationRegister)},
        {"CardPowerOn", reinterpret_cast<void*>(&CardPowerOn)},
        {"CardPowerOff", reinterpret_cast<void*>(&CardPowerOff)},
        {"CardModifyConfiguration", reinterpret_cast<void*>(&CardModifyConfiguration)},
        {"CardSystemPower", reinterpret_cast<void*>(&CardSystemPower)},
    };
    return entries;
}

}  // namespace

const std::vector<std::string>& CardServicesEntryNames(PcmciaBuild build) {
    static const std::vector<std::string> ce4 = {"CardRegisterClient",
                                                 "CardDeregisterClient",
                                                 "CardGetFirstTuple",
                                                 "CardGetNextTuple",
                                                 "CardGetTupleData",
                                                 "CardGetParsedTuple",
                                                 "CardRequestExclusive",
                                                 "CardReleaseExclusive",
                                                 "CardRequestSocketMask",
                                                 "CardReleaseSocketMask",
                                                 "CardGetEventMask",
                                                 "CardSetEventMask",
                                                 "CardResetFunction",
                                                 "CardRequestWindow",
                                                 "CardReleaseWindow",
                                                 "CardModifyWindow",
                                                 "CardMapWindow",
                                                 "CardGetStatus",
                                                 "CardRequestIRQ",
                                                 "CardReleaseIRQ",
                                                 "CardRequestConfiguration",
                                                 "CardReleaseConfiguration",
                                                 "CardAccessConfigurationRegister",
                                                 "CardPowerOn",
                                                 "CardPowerOff",
                                                 "CardModifyConfiguration"};
    static const std::vector<std::string> ce30 = [] {
        // Cuts the list by position. The first 23 names end with CardAccessConfigurationRegister,
        // which drops CardPowerOn, CardPowerOff and CardModifyConfiguration; CardSystemPower then
        // makes 24. Adding, removing or moving names within that stretch means checking the 23
        // again.
        std::vector<std::string> names(ce4.begin(), ce4.begin() + 23);
        names.push_back("CardSystemPower");
        return names;
    }();
    return build == PcmciaBuild::kCe30 ? ce30 : ce4;
}

// Names in omit are left out of the export table, which gives a module that lacks those entry
// points. A name in omit that the build does not have makes no difference.
void RegisterPcmciaModule(PcmciaBuild build, const std::vector<std::string>& omit) {
    BuiltinExports exports;
    for (const std::string& name : CardServicesEntryNames(build))
        if (std::find(omit.begin(), omit.end(), name) == omit.end()) exports[name] = AllEntries().at(name);
    RegisterBuiltinModule(u"pcmcia.dll", std::move(exports));
}

// Creates the socket's record on first use; an existing record keeps its state and holders and
// only changes card and stride. No client is called. A stride of 0 becomes 1, since window offsets
// are divided by it.
void InsertPcCard(uint8_t socket, std::shared_ptr<PcCard> card, uint32_t stride) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    Socket& sock = s.sockets[socket];
    sock.card = std::move(card);
    sock.stride = stride == 0 ? 1 : stride;
}

// Pulls the card but leaves it in the socket's record, so that clients can still release their
// windows, interrupt and configuration, from the callback or later. Does nothing for a socket
// without a card.
void RemovePcCard(uint8_t socket) {
    std::shared_ptr<PcCard> card;
    std::vector<Client> clients;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.sockets.find(socket);
        if (it == s.sockets.end() || !it->second.card) return;
        card = it->second.card;
        // Copied so that the callbacks run without the lock: a client that releases its resources
        // from the callback comes straight back to the entry points, which take it.
        for (auto& [handle, client] : s.clients) clients.push_back(client);
    }
    // The card is removed before any client hears of it, so a callback already deals with a
    // removed card.
    card->Remove();
    for (const Client& client : clients) {
        CARD_EVENT_PARMS parms{client.parms.uClientData, 0, 0};
        client.callback(CE_CARD_REMOVAL, CARD_SOCKET_HANDLE{socket, 0}, &parms);
    }
}

// Erases the socket with its windows, while the clients stay registered. The counts in its state
// need no adjusting because they go too, and a later InsertPcCard starts from a fresh record.
void ForgetPcCard(uint8_t socket) {
    Released released;
    std::shared_ptr<PcCard> card;
    {
        Services& s = TheServices();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.sockets.find(socket);
        if (it == s.sockets.end()) return;
        for (auto w = s.windows.begin(); w != s.windows.end();) {
            if (w->second.parms.hSocket.uSocket == socket) {
                if (w->second.mapping) released.mappings.push_back(std::move(w->second.mapping));
                w = s.windows.erase(w);
            } else {
                ++w;
            }
        }
        if (it->second.irq_client && it->second.card) released.irq_off.push_back(it->second.card);
        // Moved out so that this reference to the card is dropped after the lock is released and
        // after Run has finished with it.
        card = std::move(it->second.card);
        s.sockets.erase(it);
    }
    released.Run();
}

void FailCardServicesCalls(const std::string& name, uint64_t first, uint64_t count) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    // first is relative to the calls made so far, with 0 for the next one. After three calls of
    // CardMapWindow, first 1 and count 2 store a run starting at number 4, so the fifth and sixth
    // calls fail.
    uint64_t base = name.empty() ? s.calls : s.calls_by_name[name];
    s.failures.push_back({name, base + first, count});
}

void ClearCardServicesFailures() {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the runs go; the counters keep their values, so a run added later is again placed
    // relative to the true number of calls.
    s.failures.clear();
}

std::vector<std::string> CardServicesCalls() {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

// Empties the log but not the counters, so failure runs that are still pending hit the same calls
// as before.
void ClearCardServicesCalls() {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    s.log.clear();
}

SocketState GetSocketState(uint8_t socket) {
    Services& s = TheServices();
    std::lock_guard<std::mutex> guard(s.lock);
    SocketState state;
    auto it = s.sockets.find(socket);
    if (it != s.sockets.end()) state = it->second.state;
    // Clients are not tied to a socket, so this is the number registered overall, filled in even
    // for an unknown socket, whose other fields keep their defaults.
    state.clients = s.clients.size();
    return state;
}

}  // namespace host::cards
