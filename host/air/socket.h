// The air's loopback TCP sockets, its poll loop and its wake-up (host/posix).
#pragma once

#include "posix/poll_set.h"
#include "posix/socket.h"
#include "posix/wakeup.h"

namespace host::air {

using posix::AcceptConnection;
using posix::ConnectResult;
using posix::ConnectWithin;
using posix::Endpoint;
using posix::Fd;
using posix::FormatEndpoint;
using posix::kPollError;
using posix::kPollHangUp;
using posix::kPollIn;
using posix::kPollOut;
using posix::kWouldBlock;
using posix::ListenLoopback;
using posix::LocalPort;
using posix::ParseLoopbackEndpoint;
using posix::PeerIsThisUser;
using posix::PeerPort;
using posix::Poll;
using posix::PollFd;
using posix::ProcessAlive;
using posix::ReceiveNow;
using posix::ReceiveSome;
using posix::SendAll;
using posix::SendNow;
using posix::StartConnect;
using posix::Wakeup;

}  // namespace host::air
