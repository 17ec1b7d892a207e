/*
 * Answers OBEX requests over a loopback TCP socket from a thread of its own, so that a client can
 * be tested against a far end whose state the test can read. The thread accepts one connection at
 * a time, reads whole packets, and turns each into one response through Answer. Objects to serve,
 * objects received, deletions and recorded requests are shared with the test thread under lock_,
 * and the switches for stopping, dropping and refusing are atomics. The current folder and the
 * half-done PUT or GET belong to the serving thread and need no lock, but they outlast a single
 * packet.
 */
#include "plain_obex_server.h"

#include <algorithm>
#include <chrono>

#include <parcelink.h>

namespace obapp_test {
namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr BYTE kFinal = 0x80;
constexpr WORD kServerMaxPacket = 1024;
// Both a packet and a variable-length header begin with one code byte and a two-byte length, so
// this size serves for either.
constexpr size_t kPrefix = 3;

WORD LoadBe16(const BYTE* bytes) { return static_cast<WORD>(bytes[0] << 8 | bytes[1]); }

// The length is filled in last because it counts the whole packet, prefix included: a response
// without headers carries 3.
Bytes Response(BYTE code, const Bytes& rest = {}) {
    Bytes packet{static_cast<BYTE>(code | kFinal), 0, 0};
    packet.insert(packet.end(), rest.begin(), rest.end());
    packet[1] = static_cast<BYTE>(packet.size() >> 8);
    packet[2] = static_cast<BYTE>(packet.size());
    return packet;
}

// Headers (IrOBEX 2.1): the top two bits of the id give the form.
bool ParseHeaders(const Bytes& packet, size_t at, std::vector<ObexHeaderSeen>* headers) {
    while (at < packet.size()) {
        const BYTE id = packet[at];
        // A one-byte value makes 2 bytes with its id and a four-byte value makes 5. 0 stands for
        // the forms that carry their own length.
        size_t size = (id & 0xC0) == 0x80 ? 2 : (id & 0xC0) == 0xC0 ? 5 : 0;
        size_t valueAt = at + 1;
        if (size == 0) {
            if (at + kPrefix > packet.size()) return false;
            size = LoadBe16(&packet[at + 1]);
            valueAt = at + kPrefix;
            // The length counts the id and itself. A smaller one would put the value's start
            // behind its end, and 0 would keep the loop on the same header for ever.
            if (size < kPrefix) return false;
        }
        if (at + size > packet.size()) return false;
        headers->push_back({id, Bytes(packet.begin() + static_cast<std::ptrdiff_t>(valueAt),
                                      packet.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size;
    }
    return true;
}

// TCP may deliver a packet in pieces, so this reads on until `size` bytes are there. The timeout
// bounds each receive, not the whole read.
bool ReadExactly(const host_testing::LoopbackSocket& socket, BYTE* into, size_t size) {
    for (size_t got = 0; got < size;) {
        long n = socket.ReceiveSome(into + got, size - got, kIoTimeoutMs);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ObexRequestSeen::HasName() const {
    return std::any_of(headers.begin(), headers.end(), [](const ObexHeaderSeen& h) { return h.id == OBHI_NAME; });
}

std::u16string ObexRequestSeen::Name() const {
    std::u16string name;
    for (const ObexHeaderSeen& header : headers) {
        if (header.id != OBHI_NAME) continue;
        // Units are big-endian on the wire. Zero units are dropped, which keeps the terminator out
        // of the text, and an odd last byte is ignored.
        for (size_t i = 0; i + 1 < header.value.size(); i += 2)
            if (char16_t c = static_cast<char16_t>(header.value[i] << 8 | header.value[i + 1])) name += c;
    }
    return name;
}

PlainObexServer::PlainObexServer() : listener_(host_testing::LoopbackSocket::Listen()) {
    // Without a listener no thread starts and Port() stays 0.
    if (!listener_.Valid()) return;
    port_ = listener_.Port();
    thread_ = std::thread([this] { Run(); });
}

PlainObexServer::~PlainObexServer() {
    // The serving loops poll in steps of 50 ms and so notice the flag soon. The join has to come
    // before the members that the thread uses are destroyed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void PlainObexServer::Serve(const std::u16string& name, const Bytes& body) {
    std::lock_guard<std::mutex> guard(lock_);
    served_[name] = body;
}

void PlainObexServer::ServeIn(const std::u16string& folder, const std::u16string& name, const Bytes& body) {
    std::lock_guard<std::mutex> guard(lock_);
    servedIn_[{folder, name}] = body;
}

std::map<std::u16string, Bytes> PlainObexServer::Received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

std::vector<std::u16string> PlainObexServer::Deleted() {
    std::lock_guard<std::mutex> guard(lock_);
    return deleted_;
}

std::vector<ObexRequestSeen> PlainObexServer::Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void PlainObexServer::Run() {
    while (!stop_) {
        const host_testing::LoopbackSocket connection = listener_.Accept(50);
        if (connection.Valid()) Session(connection);
    }
}

void PlainObexServer::Session(const host_testing::LoopbackSocket& connection) {
    while (!stop_ && !drop_) {
        if (!connection.Readable(50)) continue;
        Bytes packet(kPrefix);
        if (!ReadExactly(connection, packet.data(), kPrefix)) return;
        const WORD length = LoadBe16(&packet[1]);
        // A length below the prefix would turn the remaining size below into a huge unsigned
        // number.
        if (length < kPrefix) return;
        packet.resize(length);
        if (!ReadExactly(connection, packet.data() + kPrefix, length - kPrefix)) return;
        const Bytes answer = Answer(packet);
        if (!connection.SendAll(answer.data(), answer.size(), kIoTimeoutMs)) return;
    }
    // The request to drop is used up here, so that the next connection is served again.
    drop_ = false;
}

Bytes PlainObexServer::Answer(const Bytes& packet) {
    ObexRequestSeen request{packet[0], 0, {}};
    const BYTE op = packet[0] & ~kFinal;
    // CONNECT has version, flags and maximum packet size ahead of its headers, SETPATH has flags
    // and constants. Header parsing must start behind them.
    const size_t fields = op == OBOP_CONNECT ? 4 : op == OBOP_SETPATH ? 2 : 0;
    // A malformed packet is refused before it is recorded, so Requests() holds just the packets
    // that could be parsed.
    if (packet.size() < kPrefix + fields || !ParseHeaders(packet, kPrefix + fields, &request.headers))
        return Response(OBRSP_BAD_REQUEST);
    if (op == OBOP_SETPATH) request.setPathFlags = packet[kPrefix];
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
    }
    const bool final = (packet[0] & kFinal) != 0;
    switch (op) {
        case OBOP_CONNECT:
            folder_.clear();
            // The atomic is read once, so the code tested is also the code sent even if the test
            // changes it meanwhile.
            if (const BYTE refusal = connectRefusal_) return Response(refusal);
            // OBEX version 1.0, no flags, then the packet limit with its high byte first: 1024
            // goes out as 04 00.
            return Response(OBRSP_SUCCESS, {0x10, 0x00, kServerMaxPacket >> 8, kServerMaxPacket & 0xFF});
        case OBOP_PUT: {
            if (request.HasName()) putName_ = request.Name();
            for (const ObexHeaderSeen& header : request.headers) {
                if (header.id != OBHI_BODY && header.id != OBHI_END_OF_BODY) continue;
                // Noted apart from the bytes, since an empty body header still stores an empty
                // object, while a PUT with no body header at all is a delete.
                putHasBody_ = true;
                putBody_.insert(putBody_.end(), header.value.begin(), header.value.end());
            }
            if (!final) return Response(OBRSP_CONTINUE);
            // The count runs over the server's whole life and includes deletes and refused PUTs.
            // With 2 allowed, the third final PUT and those after it are refused.
            if (++finalPuts_ > putsAllowed_) {
                putName_.clear();
                putBody_.clear();
                putHasBody_ = false;
                return Response(OBRSP_FORBIDDEN);
            }
            std::lock_guard<std::mutex> guard(lock_);
            if (putHasBody_) {
                received_[putName_] = putBody_;
            } else {
                deleted_.push_back(putName_);
            }
            putName_.clear();
            putBody_.clear();
            putHasBody_ = false;
            return Response(OBRSP_SUCCESS);
        }
        case OBOP_GET:
            return AnswerGet(request);
        case OBOP_ABORT:
            putName_.clear();
            putBody_.clear();
            putHasBody_ = false;
            // The next GET then looks its object up afresh instead of continuing the aborted one.
            getStarted_ = false;
            return Response(OBRSP_SUCCESS);
        case OBOP_SETPATH:
            ChangeFolder(request);
            return Response(OBRSP_SUCCESS);
        case OBOP_DISCONNECT:
            return Response(OBRSP_SUCCESS);
        default:
            return Response(OBRSP_NOT_IMPLEMENTED);
    }
}

// Up a level (flag bit 0), down into the named folder, or back to the top.
void PlainObexServer::ChangeFolder(const ObexRequestSeen& request) {
    if ((request.setPathFlags & 1) != 0) {
        // "sub\\deeper" becomes "sub", and "sub" becomes the top. At the top the text is already
        // empty and stays so.
        const size_t last = folder_.rfind(u'\\');
        folder_.erase(last == std::u16string::npos ? 0 : last);
    } else if (request.HasName()) {
        folder_ += (folder_.empty() ? u"" : u"\\") + request.Name();
    } else {
        folder_.clear();
    }
}

// The object in Body packets as large as this server's packets, its Length first.
Bytes PlainObexServer::AnswerGet(const ObexRequestSeen& request) {
    Bytes rest;
    // Only the first request of a GET looks the object up; those that follow continue from
    // getLeft_ and need no Name. The folder's own object goes before the one shared by all
    // folders.
    if (!getStarted_) {
        std::lock_guard<std::mutex> guard(lock_);
        const Bytes* object = nullptr;
        if (auto own = servedIn_.find({folder_, request.Name()}); own != servedIn_.end()) {
            object = &own->second;
        } else if (auto any = served_.find(request.Name()); any != served_.end()) {
            object = &any->second;
        }
        if (object == nullptr) return Response(OBRSP_NOT_FOUND);
        // The copy lets the transfer go on unchanged, and without the lock, if the test replaces
        // the object meanwhile.
        getLeft_ = *object;
        getStarted_ = true;
        const auto size = static_cast<DWORD>(getLeft_.size());
        rest = {OBHI_LENGTH, static_cast<BYTE>(size >> 24), static_cast<BYTE>(size >> 16), static_cast<BYTE>(size >> 8),
                static_cast<BYTE>(size)};
    }
    // Room is left for the packet prefix, the Length header if present, and the body header's
    // prefix: 1013 bytes in the first packet, 1018 in later ones. An object of 2000 bytes goes out
    // as 1013 and 987.
    const size_t room = kServerMaxPacket - kPrefix - rest.size() - kPrefix;
    const size_t chunk = std::min(room, getLeft_.size());
    // Also true for an empty object, which is answered at once with an empty End of Body.
    const bool last = chunk == getLeft_.size();
    const WORD headerSize = static_cast<WORD>(chunk + kPrefix);
    rest.push_back(last ? OBHI_END_OF_BODY : OBHI_BODY);
    rest.push_back(static_cast<BYTE>(headerSize >> 8));
    rest.push_back(static_cast<BYTE>(headerSize));
    rest.insert(rest.end(), getLeft_.begin(), getLeft_.begin() + static_cast<std::ptrdiff_t>(chunk));
    getLeft_.erase(getLeft_.begin(), getLeft_.begin() + static_cast<std::ptrdiff_t>(chunk));
    if (last) getStarted_ = false;
    return Response(last ? OBRSP_SUCCESS : OBRSP_CONTINUE, rest);
}

}  // namespace obapp_test
