// A plain OBEX server at the far end of a TCP connection (IrOBEX 1.2), as
// a standard tool answers: CONNECT, PUT (with delete), GET, SETPATH,
// DISCONNECT and ABORT, serving objects from a map. It records every
// request with its headers. Every wait is bounded.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <host_testing/loopback_socket.h>

#include "app_test_files.h"

namespace obapp_test {

struct ObexHeaderSeen {
    BYTE id;
    Bytes value;  // 1- and 4-byte headers: their bytes
};

struct ObexRequestSeen {
    BYTE opcode;        // with its final bit
    BYTE setPathFlags;  // SETPATH only
    std::vector<ObexHeaderSeen> headers;
    // The Name header's text, and whether there was one.
    bool HasName() const;
    std::u16string Name() const;
};

class PlainObexServer {
public:
    PlainObexServer();
    ~PlainObexServer();
    uint16_t Port() const { return port_; }

    // Objects served by GET (by name; "" for a GET without a name), the
    // same in every folder unless ServeIn gives a folder one of its own.
    void Serve(const std::u16string& name, const Bytes& body);
    // An object served only in `folder`, the names of SETPATH from the top
    // joined by "\\" ("sub\\deeper").
    void ServeIn(const std::u16string& folder, const std::u16string& name, const Bytes& body);
    // Objects received by PUT, by name; names deleted.
    std::map<std::u16string, Bytes> Received();
    std::vector<std::u16string> Deleted();
    std::vector<ObexRequestSeen> Requests();
    // Final PUTs after the first `count` are refused with Forbidden.
    void RefusePutsAfter(size_t count) { putsAllowed_ = count; }
    // CONNECT is answered with this response code (OBRSP_*, sent with its
    // final bit), as a server that is busy or will not serve this client
    // answers; 0 accepts again.
    void RefuseConnect(BYTE code) { connectRefusal_ = code; }
    // Ends the connection in use (the link is lost for the client).
    void DropConnection() { drop_ = true; }

private:
    void Run();
    void Session(const host_testing::LoopbackSocket& connection);
    Bytes Answer(const Bytes& packet);
    Bytes AnswerGet(const ObexRequestSeen& request);
    void ChangeFolder(const ObexRequestSeen& request);

    host_testing::LoopbackSocket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> drop_{false};
    std::atomic<size_t> putsAllowed_{SIZE_MAX};
    std::atomic<BYTE> connectRefusal_{0};
    size_t finalPuts_ = 0;
    std::mutex lock_;
    std::map<std::u16string, Bytes> served_, received_;
    std::map<std::pair<std::u16string, std::u16string>, Bytes> servedIn_;
    std::vector<std::u16string> deleted_;
    std::vector<ObexRequestSeen> requests_;
    // The folder SETPATH reached and the operation in progress (serving thread only).
    std::u16string folder_;
    std::u16string putName_;
    Bytes putBody_;
    bool putHasBody_ = false;
    Bytes getLeft_;
    bool getStarted_ = false;
    std::thread thread_;
};

}  // namespace obapp_test
