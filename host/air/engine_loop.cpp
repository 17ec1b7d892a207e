// The engine's loop: one thread polling the wake-up descriptor, the listeners and every connection.
#include "air/engine.h"

#include <algorithm>

#include "air/engine_parts.h"

namespace host::air {

using namespace engine_parts;

// ---- The loop --------------------------------------------------------------------

void Engine::Run() {
    // The two vectors run in step: watches[i] says what fds[i] belongs to. They are rebuilt each
    // round because handlers add and remove connections.
    std::vector<PollFd> fds;
    std::vector<Watch> watches;
    auto watch = [&](int fd, short events, Watch w) {
        fds.push_back(PollFd{fd, events, 0});
        watches.push_back(w);
    };
    using T = Watch::Target;
    std::optional<Clock::time_point> stopBy;
    for (;;) {
        // Stopping: what is queued and unsent still goes out, within a bound.
        if (stop_) {
            // Set once, on the first round that sees stop_; the loop then ends within about a
            // second, or sooner when Quiet finds nothing left to send.
            if (!stopBy) stopBy = Clock::now() + std::chrono::seconds(1);
            RunCommands();
            if (Quiet() || Clock::now() > *stopBy) break;
        }
        fds.clear();
        watches.clear();
        watch(wake_.Fd(), kPollIn, {T::kWake});
        watch(airListener_.Get(), kPollIn, {T::kAirListener});
        for (auto& [channel, fd] : channelListeners_) watch(fd.Get(), kPollIn, {T::kChannelListener, 0, channel});
        for (auto& [port, listener] : exposedListeners_)
            watch(listener.second.Get(), kPollIn, {T::kExposedListener, 0, 0, port});
        for (auto& [id, session] : sessions_)
            watch(session.conn.fd.Get(), static_cast<short>(kPollIn | (session.conn.Pending() ? kPollOut : 0)),
                  {T::kSession, id});
        for (auto& [id, away] : turnedAway_)
            watch(away.conn.fd.Get(), static_cast<short>(kPollIn | (away.conn.Pending() ? kPollOut : 0)),
                  {T::kTurnedAway, id});
        for (auto& [id, link] : links_) {
            // Skips links without a control connection, including those whose control was reset
            // after the far side's close.
            if (link->control.fd.Valid())
                watch(link->control.fd.Get(), static_cast<short>(kPollIn | (link->control.Pending() ? kPollOut : 0)),
                      {T::kControl, id});
            for (auto& [number, channel] : link->channels) {
                short events = 0;
                if (channel.state == ChannelState::kOpen && !channel.eof && !channel.releasing) events |= kPollIn;
                if (channel.connecting || channel.data.Pending()) events |= kPollOut;
                // A channel with no events is left out entirely, as poll reports hang-ups even
                // when none are asked for and would return at once every round.
                if (events != 0) watch(channel.data.fd.Get(), events, {T::kData, id, number});
            }
        }
        // The timeout also limits how late ExpireDeadlines runs on an idle engine: about 100 ms,
        // or 10 ms while stopping so that the one-second bound is kept closely.
        int ready = Poll(fds.data(), fds.size(), stop_ ? 10 : 100);
        if (ready < 0) break;
        // Commands and earlier handlers may end links that were polled, so watches carry ids,
        // which Handle looks up afresh.
        RunCommands();
        for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0) Handle(watches[i], fds[i].revents);
        ExpireDeadlines();
    }
}

// A closing link counts as unfinished even with an empty queue, because its close may not have
// been queued yet; Tidy removes the link when it is done.
bool Engine::Quiet() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!commands_.empty()) return false;
    }
    for (auto& [id, link] : links_) {
        if (link->control.Pending() || link->closing) return false;
        for (auto& [number, channel] : link->channels)
            if (channel.data.Pending()) return false;
    }
    return true;
}

void Engine::RunCommands() {
    // Drained before the swap: the other way round, the wake-up for a command posted in between
    // could be swallowed and the command left until the poll times out.
    wake_.Drain();
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole queue at once lets the commands run without the mutex, so a listener
        // called from here can post new ones.
        commands.swap(commands_);
    }
    for (Command& command : commands) {
        switch (command.kind) {
            case Command::Kind::kAddLink:
                AddLink(std::move(command.newLink));
                break;
            case Command::Kind::kSend:
                if (Link* link = FindLink(command.link)) {
                    OnSend(*link, std::move(command.primitive));
                    // Done by id, since OnSend may have ended the link.
                    Tidy(command.link);
                }
                break;
            case Command::Kind::kDrop:
                if (Link* link = FindLink(command.link)) {
                    link->listener.reset();  // nothing more reaches the stack
                    // A close already on its way finishes; anything else ends now,
                    // and the far side hears the link go.
                    if (!link->closing) {
                        TurnAwayWaiting(*link);
                        EndLink(command.link);
                    }
                }
                break;
            case Command::Kind::kChannels:
                for (BYTE channel : command.removeListeners) {
                    channelListeners_.erase(channel);
                    // Connections accepted on the removed channel but not yet claimed by an
                    // OpenChannel go with its listener.
                    for (auto it = unclaimed_.begin(); it != unclaimed_.end();)
                        it = it->second.channel == channel ? unclaimed_.erase(it) : std::next(it);
                }
                // Removals come first, so a channel named in both lists ends up with the new
                // listener.
                for (auto& [channel, fd] : command.addListeners) channelListeners_[channel] = std::move(fd);
                break;
            case Command::Kind::kPinAnswer:
                OnPinAnswer(command.session, std::move(command.pin));
                break;
        }
    }
}

void Engine::Handle(const Watch& watch, short revents) {
    using T = Watch::Target;
    switch (watch.target) {
        case T::kWake:
            break;  // commands ran already
        case T::kAirListener:
            AcceptGreetings();
            break;
        case T::kChannelListener:
            AcceptOnChannel(watch.channel);
            break;
        case T::kExposedListener:
            AcceptExposed(watch.port);
            break;
        case T::kSession:
            OnSessionEvent(watch.id, revents);
            break;
        case T::kTurnedAway:
            OnTurnedAwayEvent(watch.id, revents);
            break;
        case T::kControl:
            if (Link* link = FindLink(watch.id)) {
                if (revents & kPollOut) {
                    // Queued bytes go out before reading; if that fails the link is destroyed, and
                    // the break keeps the lines below from using it.
                    if (!link->control.Flush()) {
                        LinkLost(watch.id);
                        break;
                    }
                }
                if (revents & (kPollIn | kPollHangUp | kPollError)) OnControlReadable(*link);
                // Reading may have ended the link, so Tidy gets the id and not the pointer.
                Tidy(watch.id);
            }
            break;
        case T::kData:
            if (Link* link = FindLink(watch.id)) {
                OnDataEvent(*link, watch.channel, revents);
                Tidy(watch.id);
            }
            break;
    }
}

// Runs once per loop round, so a deadline takes effect at the first round after it has passed.
void Engine::ExpireDeadlines() {
    auto now = Clock::now();
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = now > it->second.deadline ? sessions_.erase(it) : std::next(it);
    for (auto it = unclaimed_.begin(); it != unclaimed_.end();)
        it = now > it->second.deadline ? unclaimed_.erase(it) : std::next(it);
    for (auto it = turnedAway_.begin(); it != turnedAway_.end();)
        it = now > it->second.deadline ? turnedAway_.erase(it) : std::next(it);
    std::vector<PendingOpen> expired;
    for (auto it = pendingOpens_.begin(); it != pendingOpens_.end();) {
        if (now > it->deadline) {
            expired.push_back(*it);
            it = pendingOpens_.erase(it);
        } else {
            ++it;
        }
    }
    // The far side still waits for an answer to its OpenChannel, so an expired one is refused
    // unless its link has gone.
    for (const PendingOpen& open : expired)
        if (Link* link = FindLink(open.link))
            link->control.Queue(
                EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*EstablishmentAnswer(open.channel, FALSE))));
    // The ids are copied because the body can erase links, which would break an iteration over
    // links_ itself.
    std::vector<uint32_t> ids;
    for (auto& [id, link] : links_) ids.push_back(id);
    for (uint32_t id : ids) {
        Link* link = FindLink(id);
        if (link == nullptr) continue;
        // A far side that closed its end of a channel without saying why:
        // after a while the channel counts as released.
        std::vector<BYTE> silent;
        // Collected first, because OnDataEnd erases from the map being walked.
        for (auto& [number, channel] : link->channels)
            if (channel.eof && !channel.releaseHeard && now - channel.eofAt > kHandshakeTime) silent.push_back(number);
        for (BYTE number : silent) {
            // With releaseHeard set, OnDataEnd takes the branch that erases the channel and tells
            // the stack of the release.
            link->channels[number].releaseHeard = true;
            link->control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(CRfcReleaseRequest(number))));
            OnDataEnd(*link, link->channels[number], false);
            if (FindLink(id) == nullptr) break;
        }
        // Once the channels are cleared, the Tidy below finds the link empty and delivers the
        // close to the stack.
        if ((link = FindLink(id)) && link->closeHeard && now - link->closeHeardAt > kHandshakeTime)
            link->channels.clear();  // stop waiting for the rest of the data
        Tidy(id);
    }
}

}  // namespace host::air
