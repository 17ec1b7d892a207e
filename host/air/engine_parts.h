// What the air engine's parts share: the loop's watch record and the
// RFCOMM answers the engine gives on a peer's behalf.
#pragma once

#include <memory>

#include "air/engine.h"

namespace host::air {

struct Watch {
    enum class Target {
        kWake,
        kAirListener,
        kChannelListener,
        kExposedListener,
        kSession,
        kControl,
        kData,
        kTurnedAway
    } target;
    uint32_t id = 0;
    BYTE channel = 0;
    uint16_t port = 0;
};

namespace engine_parts {

constexpr size_t kMaxQueuedOut = 16 * 1024 * 1024;

inline std::unique_ptr<CRfcCommand> Response(DWORD service, const CRfcCommand& request, BOOL accept) {
    std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(service, RFC_PRIMITIVE_RESPONSE));
    if (response) {
        response->CopyFieldsFrom(request);
        response->SetAccept(accept);
    }
    return response;
}

inline std::unique_ptr<CRfcCommand> EstablishmentAnswer(BYTE channel, BOOL accept) {
    return std::make_unique<CRfcEstablishmentResponse>(channel, accept);
}

// The modem status that an RFCOMM peer must send once a channel is up
// (TS 07.10 5.4.6.3.7), as a ready serving device sends it: ready to
// communicate (DSR), ready to receive (CTS), data valid (DCD).
inline std::unique_ptr<CRfcCommand> ReadyPeerSignals(BYTE channel) {
    return std::make_unique<CRfcControlParameterRequest>(channel, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE);
}

// Requests that a plain TCP peer "answers" (the air accepts on its behalf).
constexpr DWORD kAnsweredLocally[] = {
    RFC_SERVICE_TEST, RFC_SERVICE_PARAMETER_NEGOTIATION, RFC_SERVICE_SERVICE_NEGOTIATION, RFC_SERVICE_PORT_EMULATION,
    RFC_SERVICE_FLOW, RFC_SERVICE_CONTROL_PARAMETER,     RFC_SERVICE_LINE_STATUS};

inline bool ValidChannel(BYTE channel) { return channel >= 1 && channel <= 30; }

}  // namespace engine_parts

}  // namespace host::air
