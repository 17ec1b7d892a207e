// The seam below the stack's protocol interfaces: how this handheld reaches
// other devices (discovery, names, SDP queries, RFCOMM links). The stack
// serves it with its own loopback air inside one handheld; the air between
// handheld processes (host/air) plugs in here from above, installed by the
// tool or a test, so the stack never depends on it.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "parlex.h"

namespace corvex {

struct AirDevice {
    CBdAddress address;
    std::u16string name;
    DWORD classOfDevice = 0;
    BYTE pageScanRepetitionMode = 1;
    BYTE pageScanPeriodMode = 0;
    BYTE pageScanMode = 0;
    WORD clockOffset = 0;
};

// One end of an RFCOMM link between two devices. Primitives travel as their
// sender made them (requests and responses); the receiving side turns them
// into indications and confirms. Deliveries are in order, on the air's own
// thread.
class RfcLinkEnd {
public:
    virtual ~RfcLinkEnd() = default;
    virtual void Send(std::unique_ptr<CRfcCommand> primitive) = 0;
    // Ends the link; the far end hears OnLinkLost. Nothing is sent after.
    virtual void Drop() = 0;
};

class RfcLinkListener {
public:
    virtual ~RfcLinkListener() = default;
    virtual void OnPrimitive(std::unique_ptr<CRfcCommand> primitive) = 0;
    virtual void OnLinkLost() = 0;
};

struct SdpAnswer {
    DWORD result = 0;    // 0, or CORVEX_ERR_SDP_*
    WORD errorCode = 0;  // the remote server's error, with CORVEX_ERR_SDP_REMOTE
    std::vector<std::unique_ptr<CSdpService>> services;
};

// What the air asks of this handheld's stack, for what other devices do.
class AirHost {
public:
    virtual AirDevice LocalDevice() = 0;
    virtual void AnswerSdp(const CSdpService& request, SdpAnswer* answer) = 0;
    // A device opens an RFCOMM link to this handheld; the stack answers
    // with the listener for what arrives on it.
    virtual std::shared_ptr<RfcLinkListener> AcceptRfcLink(const CBdAddress& from,
                                                           std::shared_ptr<RfcLinkEnd> toPeer) = 0;

protected:
    ~AirHost() = default;
};

class Air {
public:
    virtual ~Air() = default;
    virtual std::vector<AirDevice> Discover() = 0;
    virtual bool RemoteName(const CBdAddress& address, std::u16string* name) = 0;
    virtual bool Reachable(const CBdAddress& address) = 0;
    virtual void QuerySdp(const CBdAddress& address, const CSdpService& request, SdpAnswer* answer) = 0;
    // Null when the device cannot be reached.
    virtual std::shared_ptr<RfcLinkEnd> OpenRfcLink(const CBdAddress& address,
                                                    std::shared_ptr<RfcLinkListener> listener) = 0;
    // The RFCOMM server channels that this handheld's users listen on, told
    // whenever they change (never with a stack lock held), so that the air
    // can let other devices reach them.
    virtual void SetServerChannels(const std::set<BYTE>& channels) { (void)channels; }
    // Whether other devices find this handheld by inquiry (bit 0, inquiry
    // scan) and may reach it (bit 1, page scan), as HCI Write_Scan_Enable
    // sets them. An air that keeps no such state ignores it.
    virtual void SetScanEnable(BYTE scan) { (void)scan; }
};

// Bonding by PIN with other devices, where an air offers it (the stack's
// loopback air has nobody to bond with). The air that offers it installs it
// from above (CorvexSetAirBonding); the stack's application library bonds
// through it, and the air keeps the link keys.
enum class BondResult { kBonded, kRefused, kUnreachable };
constexpr DWORD kLinkKeyBytes = 16;
// How long a device asking to pair waits for this handheld's user to give the PIN.
constexpr DWORD kPinPromptMs = 30000;
// Asks this handheld's user for the PIN of a pairing that `from` (named
// `name`) started, within kPinPromptMs; FALSE when the user refused.
typedef BOOL (*PFN_ASK_PIN)(const CBdAddress& from, const std::u16string& name, std::u16string* pin);
struct AirBonding {
    BondResult (*bond)(const CBdAddress& peer, const std::u16string& pin);
    // Whether a link key for the device is kept.
    bool (*bonded)(const CBdAddress& peer);
    // From now on, a device that asks to pair while no PIN is set is
    // answered with the PIN `ask` gets from the user.
    void (*answerPairing)(PFN_ASK_PIN ask);
};

// Makes the air a stack runs on, given the stack as its host (null: the
// stack keeps its air). Passed to CorvexInstallAir.
typedef Air* (*PFN_CREATE_AIR)(AirHost* host, void* context);

// Makes the air a stack starts on, given the stack as its host; sets *local
// to the device this handheld is on that air. Null: the stack keeps its
// loopback air. Passed to CorvexSetStartAir.
typedef Air* (*PFN_START_AIR)(AirHost* host, AirDevice* local);

}  // namespace corvex

extern "C" {
// Runs the stack on another air now: `pfnCreate` makes it with the stack as
// its host; the stack owns what it makes.
DWORD CorvexInstallAir(corvex::PFN_CREATE_AIR pfnCreate, void* pvContext);
// The air the stack starts on: used when the stack is first built, or at
// once when it runs already. Null forgets it.
DWORD CorvexSetStartAir(corvex::PFN_START_AIR pfnStart);
// Link keys of bonded devices, which the stack keeps in its registry key
// HKLM\Software\Corvex\Air\LinkKeys (REG_BINARY, kLinkKeyBytes, named by
// the device's address as twelve hexadecimal digits), flushed at once.
BOOL CorvexLoadLinkKey(const CBdAddress* pPeer, BYTE* pKey);
BOOL CorvexSaveLinkKey(const CBdAddress* pPeer, const BYTE* pKey);
BOOL CorvexForgetLinkKey(const CBdAddress* pPeer);
// The bonding an air offers (it stays the caller's); null forgets it.
DWORD CorvexSetAirBonding(const corvex::AirBonding* pBonding);
// The bonding installed, or null: this handheld bonds with nobody.
const corvex::AirBonding* CorvexGetAirBonding();
}

namespace corvex {}  // namespace corvex
