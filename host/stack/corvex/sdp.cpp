// The SDP client and server interfaces.
#include <new>

#include "interfaces.h"
#include "sdp_service.h"

namespace corvex {

// Allocated once and not destroyed: the stack keeps this object's address in its service list and
// is itself left alive when the process ends.
SdpService& Sdp() {
    static SdpService* service = new SdpService;
    return *service;
}

// ---- The service ---------------------------------------------------------------

SdpService::Connection* SdpService::FindConnection(InterfaceObject* owner, DWORD handle) {
    // A handle counts only for the interface object that opened it, so another object's handle
    // looks the same as an unknown one. The pointer is good only while the stack's mutex stays
    // held, because a drop frees the connection.
    auto it = connections.find(handle);
    return it != connections.end() && it->second->owner == owner ? it->second.get() : nullptr;
}

SdpService::ServerUser* SdpService::FindServer(InterfaceObject* owner, DWORD handle) {
    auto it = servers.find(handle);
    return it != servers.end() && it->second->owner == owner ? it->second.get() : nullptr;
}

// Ends a connection even while a request is running on it. A thread in Wait sleeps on its own
// duplicate of the event, so the event can be closed right after it is set; a query still out on
// the air finds the handle gone in FinishLocked and its answer is discarded.
void SdpService::DropConnection(DWORD handle) {
    auto it = connections.find(handle);
    if (it == connections.end()) return;
    SetEvent(it->second->done);  // a waiter finds the handle gone
    CloseHandle(it->second->done);
    connections.erase(it);
}

// Records belong to the user that added them and leave the local database with it, so remote
// searches stop finding them.
void SdpService::DropServer(DWORD handle) {
    auto it = servers.find(handle);
    if (it == servers.end()) return;
    for (DWORD record : it->second->records) local.Remove(record);
    servers.erase(it);
}

void SdpService::DropOwner(InterfaceObject* owner) {
    // The handles are gathered first because DropConnection and DropServer erase from the maps,
    // which would invalidate the iterator of a loop running over them.
    std::vector<DWORD> clients, users;
    for (auto& [handle, c] : connections)
        if (c->owner == owner) clients.push_back(handle);
    for (auto& [handle, s] : servers)
        if (s->owner == owner) users.push_back(handle);
    for (DWORD handle : clients) DropConnection(handle);
    for (DWORD handle : users) DropServer(handle);
}

// Connections go one by one so that each event is set and closed. Server users need no such care:
// clearing the database removes their records in one step.
void SdpService::DropAll() {
    while (!connections.empty()) DropConnection(connections.begin()->first);
    servers.clear();
    local.Clear();
}

// Does nothing when the connection was dropped while the query ran without the lock. Otherwise the
// answer is stored and pending cleared before the event is set, all under the caller's lock, so a
// woken waiter finds the result complete.
void SdpService::FinishLocked(DWORD handle, SdpAnswer answer) {
    auto it = connections.find(handle);
    if (it == connections.end()) return;
    it->second->answer = std::move(answer);
    it->second->pending = false;
    SetEvent(it->second->done);
}

// Takes one held request per pass and searches the map from the start again, because the lock is
// released during the query and connections may come or go meanwhile. With two held requests it
// makes two queries, and a third pass finds nothing and returns.
void SdpService::ReleaseHeld() {
    for (;;) {
        DWORD handle = 0;
        CBdAddress peer;
        std::unique_ptr<CSdpService> request;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            for (auto& [h, c] : connections) {
                if (!c->held) continue;
                handle = h;
                peer = c->peer;
                // Moving the request out keeps the next pass from picking it again; the connection
                // stays pending, so no second request can start on it before the answer is in.
                request = std::move(c->held);
                break;
            }
        }
        if (!request) return;
        SdpAnswer answer;
        // Queried without the lock: an air that is answered through Stack::AnswerSdp takes the
        // same mutex, which is not recursive, and would deadlock.
        Stack::Get().TheAir().QuerySdp(peer, *request, &answer);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        FinishLocked(handle, std::move(answer));
    }
}

std::vector<DWORD> SdpService::ClientHandlesLocked() const {
    std::vector<DWORD> handles;
    for (auto& [handle, c] : connections) handles.push_back(handle);
    return handles;
}

std::vector<DWORD> SdpService::ServerHandlesLocked() const {
    std::vector<DWORD> handles;
    for (auto& [handle, s] : servers) handles.push_back(handle);
    return handles;
}

void Stack::SetHoldSdp(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdSdp_ = hold;
    }
    // The flag is already clear here, so new requests go straight to the air while the held ones
    // drain. This runs after the block because ReleaseHeld takes the mutex itself.
    if (!hold) Sdp().ReleaseHeld();
}

// Answers a query against this handheld's own records, holding the lock so that no server user can
// change them halfway through.
void Stack::AnswerSdp(const CSdpService& request, SdpAnswer* answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sdp().local.Answer(request, answer);
}

namespace {

// Adds the three address parts to the call as separate arguments. A null address adds none, which
// lets Connect use this before it has checked its pointers.
void AddAddress(Call& call, const BD_ADDR* pAddress) {
    if (pAddress == nullptr) return;
    call.Arg(pAddress->LAP);
    call.Arg(pAddress->UAP);
    call.Arg(pAddress->NAP);
}

// ---- The client ----------------------------------------------------------------

class SdpClientInterface final : public ISdpClient, public InterfaceObject {
public:
    SdpClientInterface() : InterfaceObject(CORVEX_INTERFACE_SDP_CLIENT) {}

    DWORD Connect(const BD_ADDR* pAddress, DWORD* pdwHandle) override {
        Call call("ISdpClient::Connect", {});
        AddAddress(call, pAddress);
        if (call.Failure()) return call.Return(call.Failure());
        if (pAddress == nullptr || pdwHandle == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        CBdAddress peer(*pAddress);
        // A first look without keeping the lock, since the reachability question to the air is
        // asked unlocked. The stack may stop in between, so the state is checked again below
        // before a handle is made.
        if (!Stack::Get().Running()) return call.Return(CORVEX_ERR_STACK_DOWN);
        if (!Stack::Get().TheAir().Reachable(peer)) return call.Return(CORVEX_ERR_SDP_CONNECT);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        auto connection = std::make_unique<SdpService::Connection>();
        // Manual reset and initially set: with no request running, Wait returns at once instead of
        // sleeping until its timeout.
        connection->done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (connection->done == nullptr) return call.Return(CORVEX_ERR_NO_MEMORY);
        connection->handle = *pdwHandle = Stack::Get().NewHandleLocked();
        connection->owner = this;
        connection->peer = peer;
        Sdp().connections[connection->handle] = std::move(connection);
        call.Arg(*pdwHandle);
        return call.Return(0);
    }

    DWORD Disconnect(DWORD dwHandle) override {
        Call call("ISdpClient::Disconnect", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop dropped every handle
        if (Sdp().FindConnection(this, dwHandle) == nullptr) return call.Return(CORVEX_ERR_SDP_NOT_CONNECTED);
        Sdp().DropConnection(dwHandle);
        return call.Return(0);
    }

    // Runs the query inside the call, so on return the answer is normally already stored and Wait
    // succeeds at once. Only when the script holds SDP does the connection stay pending after a
    // return of 0. That 0 says nothing of the remote outcome, which GetResults reports.
    DWORD Request(DWORD dwHandle, CSdpService* pService) override {
        Call call("ISdpClient::Request", {dwHandle});
        if (pService != nullptr) {
            call.Arg(pService->GetSearchType());
            call.Copy(*pService);
        }
        if (call.Failure()) return call.Return(call.Failure());
        if (pService == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        DWORD type = pService->GetSearchType();
        if (type < SDP_SEARCH_SERVICE || type > SDP_SEARCH_SERVICE_ATTRIBUTES)
            return call.Return(CORVEX_ERR_SDP_BAD_REQUEST);
        // A private copy, because a held request outlives this call and the caller's object may be
        // changed or gone by the time it is sent.
        std::unique_ptr<CSdpService> request(pService->Clone());
        if (!request) return call.Return(CORVEX_ERR_NO_MEMORY);
        CBdAddress peer;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            SdpService::Connection* connection = Sdp().FindConnection(this, dwHandle);
            // Tested before the null connection: a stop drops all handles, and the caller should
            // hear that the stack is down rather than that it is not connected.
            if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
            if (connection == nullptr) return call.Return(CORVEX_ERR_SDP_NOT_CONNECTED);
            if (connection->pending) return call.Return(CORVEX_ERR_SDP_PENDING);
            // Pending guards the stretch below where the lock is released: a second Request gets
            // CORVEX_ERR_SDP_PENDING, and so does GetResults. Replacing the answer also discards
            // results of the previous request that were not collected.
            connection->pending = true;
            connection->answer = SdpAnswer();
            ResetEvent(connection->done);
            if (Stack::Get().HoldSdpLocked()) {
                connection->held = std::move(request);
                return call.Return(0);
            }
            peer = connection->peer;
        }
        SdpAnswer answer;
        Stack::Get().TheAir().QuerySdp(peer, *request, &answer);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        // The connection is looked up again by handle, as a Disconnect or a stop may have freed it
        // during the query. The call still returns 0 then; later calls report the lost handle or
        // the stopped stack.
        Sdp().FinishLocked(dwHandle, std::move(answer));
        return call.Return(0);
    }

    // Sleeps until the running request ends, the stack stops, the caller's event is set or the
    // time runs out. A result of 0 means only that no request is running any more, even if the
    // remote device answered with an error.
    DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) override {
        Call call("ISdpClient::Wait", {dwHandle, reinterpret_cast<ULONG_PTR>(hEvent), dwTimeout});
        if (call.Failure()) return call.Return(call.Failure());
        std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        SdpService::Connection* connection = Sdp().FindConnection(this, dwHandle);
        if (connection == nullptr) return call.Return(CORVEX_ERR_SDP_NOT_CONNECTED);
        DWORD result = Stack::Get().WaitLocked(lock, connection->done, hEvent, dwTimeout, CORVEX_ERR_SDP_TIMEOUT);
        // WaitLocked gave up the lock, so the old pointer may dangle and the handle is looked up
        // afresh. A dropped connection sets its event too, and without this check that would pass
        // for a finished request.
        if (result == 0 && Sdp().FindConnection(this, dwHandle) == nullptr) result = CORVEX_ERR_SDP_NOT_CONNECTED;
        lock.unlock();
        return call.Return(result);
    }

    // Hands the found services over to the caller, so they can be fetched once: after three
    // services were returned, a second call gives 0 with a count of 0 and a null array. Both
    // outputs are cleared first, so they hold no stale values on failure.
    DWORD GetResults(DWORD dwHandle, DWORD* pdwCount, CSdpService*** pppServices) override {
        Call call("ISdpClient::GetResults", {dwHandle});
        if (pdwCount != nullptr) *pdwCount = 0;
        if (pppServices != nullptr) *pppServices = nullptr;
        if (call.Failure()) return call.Return(call.Failure());
        if (pdwCount == nullptr || pppServices == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        SdpService::Connection* connection = Sdp().FindConnection(this, dwHandle);
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        if (connection == nullptr) return call.Return(CORVEX_ERR_SDP_NOT_CONNECTED);
        if (connection->pending) return call.Return(CORVEX_ERR_SDP_PENDING);
        if (connection->answer.result != 0) return call.Return(connection->answer.result);
        auto& services = connection->answer.services;
        DWORD count = static_cast<DWORD>(services.size());
        call.Arg(count);
        if (count == 0) return call.Return(0);
        // Allocated before any service is released, so that when memory runs out the answer stays
        // whole and the call can be repeated.
        auto** array = static_cast<CSdpService**>(LocalAlloc(LPTR, count * sizeof(CSdpService*)));
        if (array == nullptr) return call.Return(CORVEX_ERR_NO_MEMORY);
        // Ownership of each object passes to the caller along with the array; the emptied pointers
        // are then cleared away.
        for (DWORD i = 0; i < count; ++i) array[i] = services[i].release();
        services.clear();
        *pppServices = array;
        *pdwCount = count;
        return call.Return(0);
    }

    // Reads the code stored with the last answer, without asking whether a request is still
    // pending. Request has by then replaced the earlier answer, so an old error does not show
    // through. After a stop the handle is gone, which gives CORVEX_ERR_SDP_NOT_CONNECTED.
    DWORD GetError(DWORD dwHandle, CSdpErrorFromRemoteDevice* pError) override {
        Call call("ISdpClient::GetError", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        if (pError == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        SdpService::Connection* connection = Sdp().FindConnection(this, dwHandle);
        if (connection == nullptr) return call.Return(CORVEX_ERR_SDP_NOT_CONNECTED);
        pError->SetErrorCode(connection->answer.errorCode);
        call.Arg(connection->answer.errorCode);
        return call.Return(0);
    }
};

// ---- The server ----------------------------------------------------------------

class SdpServerInterface final : public ISdpServer, public InterfaceObject {
public:
    SdpServerInterface() : InterfaceObject(CORVEX_INTERFACE_SDP_SERVER) {}

    DWORD Register(DWORD* pdwHandle) override {
        Call call("ISdpServer::Register", {});
        // The lambda builds the user for the handle it is given; the owner set here is what
        // FindServer compares in later calls.
        return AddRegistration(call, pdwHandle, Sdp().servers, [this](DWORD handle) {
            auto user = std::make_unique<SdpService::ServerUser>();
            user->handle = handle;
            user->owner = this;
            return user;
        });
    }

    DWORD Unregister(DWORD dwHandle) override {
        Call call("ISdpServer::Unregister", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop dropped every handle
        if (Sdp().FindServer(this, dwHandle) == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        Sdp().DropServer(dwHandle);
        return call.Return(0);
    }

    DWORD AddRecord(DWORD dwHandle, CSdpService* pService, DWORD* pdwRecordHandle) override {
        Call call("ISdpServer::AddRecord", {dwHandle});
        if (pService != nullptr) call.Copy(*pService);
        if (pdwRecordHandle != nullptr) *pdwRecordHandle = 0;
        if (call.Failure()) return call.Return(call.Failure());
        if (pService == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        // The database keeps this copy, so the caller's object stays its own, and later changes to
        // it do not reach the published record.
        std::unique_ptr<CSdpService> record(pService->Clone());
        if (!record) return call.Return(CORVEX_ERR_NO_MEMORY);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        SdpService::ServerUser* user = Sdp().FindServer(this, dwHandle);
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        if (user == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        DWORD recordHandle = Sdp().local.Add(std::move(record));
        // The user's set decides what RemoveRecord accepts from it and what DropServer takes out
        // of the database, so it must be kept in step with the database.
        user->records.insert(recordHandle);
        if (pdwRecordHandle != nullptr) *pdwRecordHandle = recordHandle;
        call.Arg(recordHandle);
        return call.Return(0);
    }

    DWORD RemoveRecord(DWORD dwHandle, DWORD dwRecordHandle) override {
        Call call("ISdpServer::RemoveRecord", {dwHandle, dwRecordHandle});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        SdpService::ServerUser* user = Sdp().FindServer(this, dwHandle);
        if (user == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        // The erase doubles as the ownership test: a record added by another user is not in this
        // set, so it is refused and stays in the database.
        if (user->records.erase(dwRecordHandle) == 0) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        Sdp().local.Remove(dwRecordHandle);
        return call.Return(0);
    }
};

}  // namespace

// Returns null when memory runs out. A successful construction also enters the object in the
// stack's set of live interfaces through its base class.
ISdpClient* NewSdpClientInterface() { return new (std::nothrow) SdpClientInterface; }
ISdpServer* NewSdpServerInterface() { return new (std::nothrow) SdpServerInterface; }

}  // namespace corvex
