// The air's loopback TCP sockets (host/posix).
#pragma once

#include "posix/socket.h"

namespace host::air {

using posix::AcceptConnection;
using posix::ConnectResult;
using posix::ConnectWithin;
using posix::Endpoint;
using posix::Fd;
using posix::FormatEndpoint;
using posix::ListenLoopback;
using posix::LocalPort;
using posix::ParseLoopbackEndpoint;
using posix::PeerPort;
using posix::ProcessAlive;
using posix::ReceiveSome;
using posix::SendAll;
using posix::StartConnect;

}  // namespace host::air
