// PC Card services as the host module "pcmcia.dll": the entry points a PC
// Card client binds by name (cardserv.h), over cards that tests or the boot
// code insert into sockets. I/O windows are mapped into the host's address
// space with a register stride; a client reaches the card's registers with
// CeSafeCopyMemory, which reports a fault once the card is pulled out.
#pragma once

#include <cardserv.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/hci_endpoint.h"
#include "cards/hooks/pc_card_settings.h"

namespace host::cards {

// A card as card services reaches it.
class PcCard {
public:
    virtual ~PcCard() = default;
    virtual bool Present() const = 0;
    // The function's CIS, tuple bodies in order.
    virtual std::vector<std::pair<uint8_t, Bytes>> Cis(uint8_t function) const = 0;
    virtual std::vector<PARSED_CFTABLE> ConfigTable(uint8_t function) const = 0;
    virtual void Reset(uint8_t function) = 0;
    virtual void Configure(const CARD_CONFIG_INFO& config) = 0;
    virtual void Unconfigure() = 0;
    // One byte of the card's I/O space; false is a fault (card gone).
    virtual bool IoRead(uint32_t address, uint8_t* value) = 0;
    virtual bool IoWrite(uint32_t address, uint8_t value) = 0;
    // The handler to call while the card's interrupt line is asserted; an
    // empty one disconnects and waits for a running call to return (unless
    // called from inside the handler).
    virtual void SetInterruptHandler(std::function<void()> handler) = 0;
    // The card is pulled out: accesses fault and interrupts stop.
    virtual void Remove() = 0;
};

// The entry point names of a build, in the order clients bind them.
const std::vector<std::string>& CardServicesEntryNames(PcmciaBuild build);

// Makes "pcmcia.dll" loadable with the entry points of `build`, leaving out
// the names in `omit`.
void RegisterPcmciaModule(PcmciaBuild build = PcmciaBuild::kCe4, const std::vector<std::string>& omit = {});

// Puts a card in a socket; windows on it map with `stride` host bytes per
// card address.
void InsertPcCard(uint8_t socket, std::shared_ptr<PcCard> card, uint32_t stride = 1);
// Pulls the card: it faults from now on, and every client gets
// CE_CARD_REMOVAL. The socket keeps its client resources until released.
void RemovePcCard(uint8_t socket);
// Empties the socket and forgets every client resource on it.
void ForgetPcCard(uint8_t socket);

// Calls of entry point `name` ("" for any) numbered `first` to first +
// count - 1, counting from now, fail (null handles, CERR_GENERAL_FAILURE).
void FailCardServicesCalls(const std::string& name, uint64_t first, uint64_t count = 1);
void ClearCardServicesFailures();
// Entry points called so far, in order.
std::vector<std::string> CardServicesCalls();
void ClearCardServicesCalls();

SocketState GetSocketState(uint8_t socket);

}  // namespace host::cards
