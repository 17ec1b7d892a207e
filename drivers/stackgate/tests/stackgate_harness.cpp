/*
 * Implements the fixture, the request builders and the client threads that the tests share. SetUp
 * resets the stack and loads the driver; TearDown closes the handles, unloads the driver and
 * checks that no registration is left. Frame builds a request in place and sends it with the same
 * buffer for the reply, while BtvCall uses separate buffers. ClientThread runs a caller in a
 * simulated process and does not let it outlive the objects it refers to.
 */
#include "stackgate_harness.h"

#include <devload.h>
#include <winioctl.h>

#include <corvex.h>

#include <algorithm>

#include "host_testing/device_rig.h"

namespace sgtest {

// Returns a reference, so there is nothing to give back without a control; the process ends after
// the failure is recorded.
stack_control::IStackControl& Stack() {
    stack_control::IStackControl* control = StackControl();
    if (control == nullptr) {
        ADD_FAILURE() << "the stand-in stack has no control";
        abort();
    }
    return *control;
}

size_t CountCalls(const std::string& op) {
    // Kept in a local so that begin and end belong to the same list.
    auto calls = Stack().Calls();
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.op == op; }));
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> ops;
    for (auto& c : Stack().Calls())
        if (c.op.rfind(prefix, 0) == 0) ops.push_back(c.op);
    return ops;
}

// ---- Fixture ----

void StackgateTest::SetUp() {
    Stack().Reset();
    Stack().RecordCalls(true);
    // The stack is reset before the load and its log cleared after it, so a test's log starts
    // without the calls the load made.
    device_ = LoadStackgate();
    ASSERT_NE(device_, nullptr) << "Stackgate did not load: " << GetLastError();
    Stack().ClearCalls();
}

void StackgateTest::TearDown() {
    // Handles go first, then the driver, then the check for leftovers, and only then the reset,
    // which would hide them. A test that unloads the driver itself must set device_ to null.
    for (HANDLE h : opens_) CloseHandle(h);
    opens_.clear();
    if (device_ != nullptr) {
        EXPECT_TRUE(DeactivateDevice(device_));
    }
    // Every interface the driver got went back.
    for (DWORD type = CORVEX_INTERFACE_BTV; type <= CORVEX_INTERFACE_SCO_PCM; ++type) {
        EXPECT_TRUE(Stack().Handles(type).empty()) << "registrations left of interface type " << type;
    }
    Stack().Reset();
}

HANDLE StackgateTest::Open() {
    HANDLE h = OpenStackgate();
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    if (h != INVALID_HANDLE_VALUE) opens_.push_back(h);
    return h;
}

void StackgateTest::Close(HANDLE h) {
    // Taken off the list first, so that TearDown does not close it a second time.
    opens_.erase(std::remove(opens_.begin(), opens_.end(), h), opens_.end());
    EXPECT_TRUE(CloseHandle(h));
}

// ---- Frame ----

Frame::Frame(DWORD message, DWORD handle, DWORD capacity) : buffer_(capacity, 0) {
    HgwStore32(&buffer_[0], message);
    HgwStore32(&buffer_[12], handle);
}

void Frame::Grow(DWORD end) {
    // Raises the length word only; the buffer keeps its size, so writes must stay within the
    // capacity. For example, a word at byte 20 ends at 24 and sets the length to 4; rewriting an
    // earlier field changes nothing.
    if (end > RequestSize()) HgwStore32(&buffer_[16], end - HGW_FRAME_BYTES);
}

Frame& Frame::U8(DWORD off, BYTE v) {
    buffer_[off] = v;
    Grow(off + 1);
    return *this;
}

Frame& Frame::U16(DWORD off, WORD v) {
    HgwStore16(&buffer_[off], v);
    Grow(off + 2);
    return *this;
}

Frame& Frame::U32(DWORD off, DWORD v) {
    HgwStore32(&buffer_[off], v);
    Grow(off + 4);
    return *this;
}

Frame& Frame::Put(DWORD off, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + off);
    Grow(off + static_cast<DWORD>(bytes.size()));
    return *this;
}

Frame& Frame::Address(DWORD off, DWORD lap, BYTE uap, WORD nap) {
    HgwStoreAddress(&buffer_[off], lap, uap, nap);
    Grow(off + HGW_ADDRESS_BYTES);
    return *this;
}

BOOL Frame::Call(HANDLE h, DWORD code, DWORD* returned) { return CallWith(h, code, capacity(), capacity(), returned); }

BOOL Frame::CallWith(HANDLE h, DWORD code, DWORD cbIn, DWORD cbOut, DWORD* returned) {
    // A marker that tells a count of 0 from a count that was not written.
    DWORD n = 0xEEEEEEEE;
    BOOL ok = DeviceIoControl(h, code, buffer_.data(), cbIn, buffer_.data(), cbOut, &n, nullptr);
    if (returned != nullptr) *returned = n;
    return ok;
}

// ---- Btv ----

BtvResult BtvCall(HANDLE h, BtvMessage& request, DWORD cbOut) {
    Bytes in(request.RecordSize() + 10, 0);  // spare bytes, as the port driver sends
    DWORD size = 0;
    EXPECT_EQ(request.Serialize(BTV_STORE, in.data(), static_cast<DWORD>(in.size()), &size), 0);
    BtvResult result;
    result.out.assign(cbOut, 0xCC);
    // Cleared so that an error left by an earlier call is not taken for this one's.
    SetLastError(0);
    result.returned = 0xEEEEEEEE;
    result.ok = DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), static_cast<DWORD>(in.size()),
                                cbOut != 0 ? result.out.data() : nullptr, cbOut, &result.returned, nullptr);
    result.error = GetLastError();
    return result;
}

BtvResult BtvCallType(HANDLE h, DWORD type, DWORD cbOut) {
    BtvMessage request;
    request.m_dwType = type;
    return BtvCall(h, request, cbOut);
}

BtvResult BtvConnect(HANDLE h) {
    static const std::u16string kKey = u"Drivers\\Active\\99";
    BtvMessage request;
    // The size is in bytes and includes the terminator: 17 characters plus one make 36.
    request.SetPayload(reinterpret_cast<const BYTE*>(kKey.c_str()), static_cast<DWORD>((kKey.size() + 1) * 2));
    request.m_dwType = BTV_CONNECT;
    return BtvCall(h, request);
}

DWORD NewestHandle(DWORD interfaceType) {
    std::vector<DWORD> handles = Stack().Handles(interfaceType);
    // Takes the largest handle as the newest, which holds as long as the stack numbers them
    // upwards; 0 means there is none.
    return handles.empty() ? 0 : *std::max_element(handles.begin(), handles.end());
}

// ---- Client processes ----

void RunAsClientProcess(const std::function<void()>& fn) {
    ClientThread thread(fn);
    EXPECT_TRUE(thread.Join());
}

ClientThread::ClientThread(std::function<void()> fn) {
    host_testing::TestProcess process(u"client.exe");
    thread_ = process.Start([fn = std::move(fn)]() -> DWORD {
        fn();
        return 0;
    });
    EXPECT_NE(thread_, nullptr);
}

ClientThread::~ClientThread() {
    if (thread_ != nullptr) {
        // Waits without a limit, even after Join timed out, because fn may use the caller's locals
        // by reference.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
}

bool ClientThread::Join(DWORD timeoutMs) {
    // Null means already joined or not started. After a timeout the handle is kept, so Join can be
    // called again.
    if (thread_ == nullptr) return true;
    if (WaitForSingleObject(thread_, timeoutMs) != WAIT_OBJECT_0) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

}  // namespace sgtest
