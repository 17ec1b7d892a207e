// What a plain TCP client on an exposed channel hears when the handheld
// turns its link away (the channel is busy with another link, nobody serves
// it, the stack is down). Bluetooth refuses such a link below OBEX; OBEX
// over TCP has no such refusal once the connection is accepted, so the
// client's first request is answered as an OBEX server answers one it
// cannot serve, Service Unavailable (0xD3), and a standard client can say
// "busy" and try again. Bytes that are no OBEX request get no answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "air/wire.h"

namespace host::air {

class BusyAnswer {
public:
    enum class Step {
        kMore,    // the first request is not whole yet (or was answered already)
        kAnswer,  // the first request is whole: send Answer()
        kGiveUp,  // no OBEX request: close without an answer
    };
    // Takes the client's next bytes.
    Step Take(const uint8_t* bytes, size_t size);
    bool answered() const { return answered_; }

    // Service Unavailable, final, as a whole response packet.
    static Bytes Answer();

private:
    uint8_t header_[3] = {};  // opcode and packet length of the first request
    size_t seen_ = 0;         // bytes of the first request seen
    bool answered_ = false;
};

}  // namespace host::air
