// The SCO PCM interface: one audio path per interface object, whose sink
// hears when audio is ready (Op2) and when the path closes (Op3).
#include <map>
#include <set>
#include <new>

#include "control_hooks.h"
#include "interfaces.h"
#include "stack.h"

namespace corvex {
namespace {

class ScoPcmService final : public Service {
public:
    struct Path {
        DWORD parameter;
        ScoPcmSink* sink;
        ULONGLONG token;
    };
    std::map<InterfaceObject*, Path> open;
    // Paths whose sink may still be called: an orderly close keeps its token
    // until its own calls are through; a drop ends it at once.
    std::set<ULONGLONG> live;
    ULONGLONG nextToken = 1;

    void DropOwner(InterfaceObject* owner) override {
        auto it = open.find(owner);
        if (it == open.end()) return;
        live.erase(it->second.token);
        open.erase(it);
    }
    void DropAll() override {
        open.clear();
        live.clear();
    }
};

ScoPcmService& ScoPcm() {
    static ScoPcmService* service = new ScoPcmService;
    return *service;
}

// Calls one operation of a path's sink on the path's thread, unless the
// path has been dropped meanwhile.
void PostSinkCall(InterfaceObject* owner, ScoPcmSink* sink, ULONGLONG token, DWORD operation) {
    owner->Callbacks().Post([sink, token, operation] {
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (ScoPcm().live.count(token) == 0) return;
        }
        if (operation == 1)
            sink->Op1();
        else if (operation == 2)
            sink->Op2();
        else
            sink->Op3();
    });
}

class ScoPcmInterface final : public IScoPcm, public InterfaceObject {
public:
    ScoPcmInterface() : InterfaceObject(CORVEX_INTERFACE_SCO_PCM) {}

    DWORD Open(DWORD dwParameter, ScoPcmSink* pSink) override {
        Call call("IScoPcm::Open", {dwParameter, reinterpret_cast<ULONG_PTR>(pSink)});
        if (call.Failure()) return call.Return(call.Failure());
        if (pSink == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
            if (ScoPcm().open.count(this) != 0) return call.Return(CORVEX_ERR_BUSY);
            ULONGLONG token = ScoPcm().nextToken++;
            ScoPcm().open[this] = ScoPcmService::Path{dwParameter, pSink, token};
            ScoPcm().live.insert(token);
            PostSinkCall(this, pSink, token, 1);
        }
        return call.Return(0);
    }

    DWORD Close() override {
        Call call("IScoPcm::Close", {});
        if (call.Failure()) return call.Return(call.Failure());
        ScoPcmSink* sink = nullptr;
        ULONGLONG token = 0;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop closed every path
            auto it = ScoPcm().open.find(this);
            if (it == ScoPcm().open.end()) return call.Return(CORVEX_ERR_INVALID_HANDLE);
            sink = it->second.sink;
            token = it->second.token;
            ScoPcm().open.erase(it);
            if (!Callbacks().IsCurrent()) PostSinkCall(this, sink, token, 3);
        }
        // The sink hears what was pending and the close, and nothing after:
        // the call waits for them (or makes the close itself when it runs on
        // the path's thread, inside a sink call).
        if (Callbacks().IsCurrent())
            sink->Op3();
        else
            Callbacks().Fence();
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        ScoPcm().live.erase(token);
        return call.Return(0);
    }

    DWORD Op3(DWORD dwParameter) override { return Op("IScoPcm::Op3", {dwParameter}); }
    DWORD Op4() override { return Op("IScoPcm::Op4", {}); }
    DWORD Op5(DWORD dwParameter) override { return Op("IScoPcm::Op5", {dwParameter}); }
    DWORD Op6() override { return Op("IScoPcm::Op6", {}); }

private:
    DWORD Op(const char* name, std::initializer_list<ULONG_PTR> args) {
        Call call(name, args);
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        return call.Return(ScoPcm().open.count(this) != 0 ? 0 : CORVEX_ERR_INVALID_HANDLE);
    }
};

}  // namespace

Service& ScoPcmServiceInstance() { return ScoPcm(); }

DWORD FireScoPcmLocked(DWORD operation) {
    if (operation != 2 && operation != 3) return CORVEX_ERR_INVALID_PARAMETER;
    for (auto& [owner, path] : ScoPcm().open) PostSinkCall(owner, path.sink, path.token, operation);
    return 0;
}

IScoPcm* NewScoPcmInterface() { return new (std::nothrow) ScoPcmInterface; }

}  // namespace corvex
