// The Btv interface: virtual serial ports carried over RFCOMM links.
#include <algorithm>
#include <cstring>
#include <new>

#include "btv_message.h"
#include "control_hooks.h"
#include "interfaces.h"
#include "stack.h"

namespace corvex {
namespace {

constexpr DWORD kBtvConnect = 2, kBtvDisconnect = 3, kBtvModemLines = 4, kBtvData = 6, kBtvPortSettings = 9;
constexpr WORD kLinkFrameSize = 1024;

// Where the port's link goes, from its port key; no channel: no link.
struct PortSettings {
    CBdAddress remote;
    BYTE channel = 0;
};

std::u16string ReadString(HKEY hKey, LPCWSTR pszValue) {
    WCHAR sz[260] = {};
    DWORD cb = sizeof(sz) - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(hKey, pszValue, nullptr, &type, reinterpret_cast<BYTE*>(sz), &cb) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::u16string(sz, wcsnlen(sz, cb / sizeof(WCHAR)));
}

DWORD ReadDword(HKEY hKey, LPCWSTR pszValue, DWORD dwDefault) {
    DWORD value = 0, cb = sizeof(value), type = 0;
    if (RegQueryValueExW(hKey, pszValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return dwDefault;
    return value;
}

// "xx.xx.xx.xx.xx.xx", most significant first.
bool ParseAddress(const std::u16string& text, CBdAddress* address) {
    if (text.size() != 17) return false;
    BYTE ab[6];
    for (size_t i = 0; i < 6; ++i) {
        if (i < 5 && text[3 * i + 2] != u'.') return false;
        int value = 0;
        for (size_t j = 0; j < 2; ++j) {
            char16_t c = text[3 * i + j];
            int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        ab[i] = static_cast<BYTE>(value);
    }
    address->Set((ab[3] << 16) | (ab[4] << 8) | ab[5], ab[2], static_cast<WORD>((ab[0] << 8) | ab[1]));
    return true;
}

// The port driver's key names its port key; keys elsewhere use the
// built-in port's key, as the port driver itself does.
PortSettings ReadPortSettings(const std::u16string& activeKey) {
    static const LPCWSTR kBuiltIn[] = {u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Desktop",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Printer",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT FAX",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port",
                                       u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port 2"};
    static const std::u16string kPortRoot = u"Software\\Norvane Labs\\Bluetooth";
    PortSettings settings;
    HKEY hActive = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, activeKey.c_str(), 0, KEY_READ, &hActive) != ERROR_SUCCESS) return settings;
    std::u16string key = ReadString(hActive, u"Key");
    RegCloseKey(hActive);
    if (!key.empty() && key[0] == u'\\') key.erase(0, 1);
    if (key.size() < kPortRoot.size() || _wcsnicmp(key.c_str(), kPortRoot.c_str(), kPortRoot.size()) != 0) {
        DWORD index = 0;
        HKEY hNodeward = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Nodeward\\1.0", 0, KEY_READ, &hNodeward) ==
            ERROR_SUCCESS) {
            index = ReadDword(hNodeward, u"BuiltInPort", 0);
            RegCloseKey(hNodeward);
        }
        if (index >= std::size(kBuiltIn)) return settings;
        key = kBuiltIn[index];
    }
    HKEY hPort = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hPort) != ERROR_SUCCESS) return settings;
    bool fClient = _wcsicmp(ReadString(hPort, u"Mode").c_str(), u"client") == 0;
    bool fAddress = ParseAddress(ReadString(hPort, u"Remote Address"), &settings.remote);
    DWORD channel = ReadDword(hPort, u"PORTWEAVE Channel", 0);
    RegCloseKey(hPort);
    if (fClient && fAddress && channel >= 1 && channel <= 30) settings.channel = static_cast<BYTE>(channel);
    return settings;
}

std::u16string PayloadText(const BtvMessage& message) {
    if (message.m_pbPayload == nullptr) return {};
    std::u16string text;
    for (DWORD i = 0; i + 1 < message.m_cbPayload; i += 2) {
        char16_t c = static_cast<char16_t>(message.m_pbPayload[i] | (message.m_pbPayload[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

class BtvService;
BtvService& Btv();

// One Btv user's RFCOMM link, driven by the stack as the client: it opens
// the channel, answers the far side's requests and turns its data, signals
// and settings into messages for the user.
class BtvLink final : public RfcLinkListener {
public:
    BtvLink(DWORD user, BYTE channel) : user_(user), channel_(channel) {}
    void OnPrimitive(std::unique_ptr<CRfcCommand> primitive) override;
    void OnLinkLost() override;
    BYTE Channel() const { return channel_; }

private:
    DWORD user_;
    BYTE channel_;
};

class BtvService final : public Service {
public:
    struct User {
        DWORD handle;
        InterfaceObject* owner;
        Inbox<BtvMessage> inbox;
        std::shared_ptr<BtvLink> link;
        std::shared_ptr<RfcLinkEnd> end;
    };
    std::map<DWORD, std::unique_ptr<User>> users;

    User* Find(InterfaceObject* owner, DWORD handle) {
        auto it = users.find(handle);
        return it != users.end() && it->second->owner == owner ? it->second.get() : nullptr;
    }

    void Post(DWORD handle, DWORD type, const BYTE* pb = nullptr, DWORD cb = 0) {
        auto it = users.find(handle);
        if (it == users.end()) return;
        auto message = std::make_unique<BtvMessage>();
        message->m_dwType = type;
        if (!message->SetPayload(pb, cb)) return;
        it->second->inbox.Push(std::move(message));
    }

    void EndLink(User& user, bool fDrop) {
        if (user.end && fDrop) user.end->Drop();
        user.end.reset();
        user.link.reset();
    }

    void Drop(DWORD handle) {
        auto it = users.find(handle);
        if (it == users.end()) return;
        EndLink(*it->second, true);
        it->second->inbox.Wake();
        users.erase(it);
    }

    void DropOwner(InterfaceObject* owner) override {
        std::vector<DWORD> handles;
        for (auto& [handle, user] : users)
            if (user->owner == owner) handles.push_back(handle);
        for (DWORD handle : handles) Drop(handle);
    }

    void DropAll() override {
        while (!users.empty()) Drop(users.begin()->first);
    }

    // The link's end when the user's link is this listener's.
    User* ForLink(DWORD handle, const BtvLink* link) {
        auto it = users.find(handle);
        return it != users.end() && it->second->link.get() == link ? it->second.get() : nullptr;
    }
};

BtvService& Btv() {
    static BtvService* service = new BtvService;
    return *service;
}

void BtvLink::OnPrimitive(std::unique_ptr<CRfcCommand> primitive) {
    std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
    BtvService::User* user = Btv().ForLink(user_, this);
    if (user == nullptr) return;
    DWORD service = primitive->GetServiceType();
    if (primitive->GetPrimitive() == RFC_PRIMITIVE_RESPONSE) {
        // The far side refusing the channel ends the port's link.
        if ((service == RFC_SERVICE_PARAMETER_NEGOTIATION || service == RFC_SERVICE_ESTABLISHMENT) &&
            !primitive->GetAccept()) {
            Btv().EndLink(*user, true);
            Btv().Post(user_, kBtvDisconnect);
        }
        return;
    }
    switch (service) {
        case RFC_SERVICE_DATA:
            Btv().Post(user_, kBtvData, static_cast<CRfcData*>(primitive.get())->GetData(),
                       static_cast<CRfcData*>(primitive.get())->GetLength());
            return;
        case RFC_SERVICE_CONTROL_PARAMETER: {
            // The far side's signals as this port sees them.
            BYTE lines[6] = {0,
                             static_cast<BYTE>(primitive->GetDtr() || primitive->GetDsr()),
                             0,
                             static_cast<BYTE>(primitive->GetRts() || primitive->GetCts()),
                             static_cast<BYTE>(primitive->GetRi() != 0),
                             static_cast<BYTE>(primitive->GetDcd() != 0)};
            auto message = std::make_unique<BtvMessage>();
            message->m_dwType = kBtvModemLines;
            memcpy(message->m_abLines, lines, sizeof(lines));
            user->inbox.Push(std::move(message));
            break;
        }
        case RFC_SERVICE_PORT_EMULATION: {
            auto message = std::make_unique<BtvMessage>();
            message->m_dwType = kBtvPortSettings;
            DWORD baud = primitive->GetPortSpeed();
            memcpy(message->m_abSettings + kDcbBaudRate, &baud, sizeof(baud));
            message->m_abSettings[0] = sizeof(message->m_abSettings);  // DCBlength
            message->m_abSettings[kDcbByteSize] = primitive->GetDataBits();
            message->m_abSettings[kDcbParity] = primitive->GetParity();
            message->m_abSettings[kDcbStopBits] = primitive->GetStopBits();
            user->inbox.Push(std::move(message));
            break;
        }
        case RFC_SERVICE_CLOSE:
        case RFC_SERVICE_RELEASE:
            Btv().EndLink(*user, false);
            Btv().Post(user_, kBtvDisconnect);
            return;
    }
    // Accept whatever the far side asks that takes an answer.
    std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(service, RFC_PRIMITIVE_RESPONSE));
    if (response && user->end) {
        response->CopyFieldsFrom(*primitive);
        response->SetAccept(TRUE);
        user->end->Send(std::move(response));
    }
}

void BtvLink::OnLinkLost() {
    std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
    BtvService::User* user = Btv().ForLink(user_, this);
    if (user == nullptr) return;
    Btv().EndLink(*user, false);
    Btv().Post(user_, kBtvDisconnect);
}

class BtvInterface final : public IBtv, public InterfaceObject {
public:
    BtvInterface() : InterfaceObject(CORVEX_INTERFACE_BTV) {}

    DWORD Open(DWORD* pdwHandle) override {
        Call call("IBtv::Open", {});
        return AddRegistration(call, pdwHandle, Btv().users, [this](DWORD handle) {
            auto user = std::make_unique<BtvService::User>();
            user->handle = handle;
            user->owner = this;
            return user;
        });
    }

    DWORD Close(DWORD dwHandle) override {
        Call call("IBtv::Close", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(0);  // a stop dropped every handle
        if (Btv().Find(this, dwHandle) == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        Btv().Drop(dwHandle);
        return call.Return(0);
    }

    DWORD Send(DWORD dwHandle, BtvMessage* pMessage) override {
        Call call("IBtv::Send", {dwHandle});
        if (pMessage != nullptr) {
            call.Arg(pMessage->m_dwType);
            if (pMessage->m_pbPayload != nullptr) call.Bytes(pMessage->m_pbPayload, pMessage->m_cbPayload);
            call.LinesAndSettings(pMessage->m_abLines, pMessage->m_abSettings);
        }
        if (call.Failure()) return call.Return(call.Failure());
        if (pMessage == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        // The port key is read before the lock is taken.
        PortSettings settings;
        if (pMessage->m_dwType == kBtvConnect) settings = ReadPortSettings(PayloadText(*pMessage));
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        BtvService::User* user = Btv().Find(this, dwHandle);
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        if (user == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        switch (pMessage->m_dwType) {
            case kBtvConnect:
                return call.Return(Connect(*user, settings, pMessage));
            case kBtvDisconnect:
                if (user->end) user->end->Send(std::make_unique<CRfcCloseRequest>());
                Btv().EndLink(*user, true);
                return call.Return(0);
            case kBtvModemLines:
                if (user->end) {
                    const BYTE* l = pMessage->m_abLines;
                    user->end->Send(std::make_unique<CRfcControlParameterRequest>(user->link->Channel(), l[0], l[1],
                                                                                  l[2], l[3], l[4], l[5]));
                }
                return call.Return(0);
            case kBtvData:
                if (user->end && pMessage->m_cbPayload != 0) {
                    WORD cb = static_cast<WORD>(std::min<DWORD>(pMessage->m_cbPayload, 0xFFFF));
                    user->end->Send(
                        std::make_unique<CRfcDataRequest>(user->link->Channel(), cb, pMessage->m_pbPayload));
                    pMessage->m_dwAux = cb;
                } else {
                    pMessage->m_dwAux = pMessage->m_cbPayload;  // a port without a link takes everything
                }
                return call.Return(0);
            case kBtvPortSettings:
                if (user->end) {
                    const BYTE* dcb = pMessage->m_abSettings;
                    DWORD baud = 0;
                    memcpy(&baud, dcb + kDcbBaudRate, sizeof(baud));
                    user->end->Send(std::make_unique<CRfcPortEmulationRequest>(
                        user->link->Channel(), baud, dcb[kDcbByteSize], dcb[kDcbStopBits], dcb[kDcbParity], 0));
                }
                return call.Return(0);
        }
        return call.Return(0);  // other types are taken and ignored
    }

    DWORD Receive(DWORD dwHandle, DWORD* pdwType, BtvMessage** ppMessage) override {
        Call call("IBtv::Receive", {dwHandle});
        if (ppMessage != nullptr) *ppMessage = nullptr;
        if (call.Failure()) return call.Return(call.Failure());
        if (ppMessage == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
        for (;;) {
            BtvService::User* user = Btv().Find(this, dwHandle);
            if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
            if (user == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
            if (std::unique_ptr<BtvMessage> message = user->inbox.Pop()) {
                if (pdwType != nullptr) *pdwType = message->m_dwType;
                call.Arg(message->m_dwType);
                if (message->m_pbPayload != nullptr) call.Bytes(message->m_pbPayload, message->m_cbPayload);
                call.LinesAndSettings(message->m_abLines, message->m_abSettings);
                *ppMessage = message.release();
                return call.Return(0);
            }
            // Nothing to hand out is a success without a message.
            if (!Stack::Get().ReadsBlockLocked()) return call.Return(0);
            DWORD result = Stack::Get().WaitLocked(lock, user->inbox.Ready(), nullptr, INFINITE, CORVEX_ERR_TIMEOUT);
            if (result != 0) return call.Return(result);
        }
    }

    DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) override {
        Call call("IBtv::Wait", {dwHandle, reinterpret_cast<ULONG_PTR>(hEvent), dwTimeout});
        if (call.Failure()) return call.Return(call.Failure());
        std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
        if (!Stack::Get().RunningLocked()) return call.Return(CORVEX_ERR_STACK_DOWN);
        BtvService::User* user = Btv().Find(this, dwHandle);
        if (user == nullptr) return call.Return(CORVEX_ERR_INVALID_HANDLE);
        DWORD result = Stack::Get().WaitLocked(lock, user->inbox.Ready(), hEvent, dwTimeout, CORVEX_ERR_TIMEOUT);
        if (result == 0 && Btv().Find(this, dwHandle) == nullptr) result = CORVEX_ERR_INVALID_HANDLE;
        lock.unlock();
        return call.Return(result);
    }

private:
    DWORD Connect(BtvService::User& user, const PortSettings& settings, BtvMessage* pMessage) {
        Btv().EndLink(user, true);
        pMessage->m_bFlag = settings.channel == 0 ? 1 : 0;
        if (settings.channel == 0) return 0;
        auto link = std::make_shared<BtvLink>(user.handle, settings.channel);
        std::shared_ptr<RfcLinkEnd> end = Stack::Get().TheAir().OpenRfcLink(settings.remote, link);
        if (!end) return CORVEX_ERR_NO_LINK;
        user.link = link;
        user.end = end;
        BYTE ch = settings.channel;
        end->Send(std::make_unique<CRfcParameterNegotiationRequest>(ch, kLinkFrameSize, TRUE, 7));
        end->Send(std::make_unique<CRfcEstablishmentRequest>(ch));
        end->Send(std::make_unique<CRfcControlParameterRequest>(ch, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE));
        return 0;
    }
};

}  // namespace

Service& BtvServiceInstance() { return Btv(); }

std::vector<DWORD> BtvHandlesLocked() {
    std::vector<DWORD> handles;
    for (auto& [handle, user] : Btv().users) handles.push_back(handle);
    return handles;
}

static DWORD QueueScriptedLocked(DWORD handle, std::unique_ptr<BtvMessage> message) {
    auto it = Btv().users.find(handle);
    if (it == Btv().users.end()) return CORVEX_ERR_INVALID_HANDLE;
    it->second->inbox.Push(std::move(message));
    return 0;
}

DWORD QueueBtvLocked(DWORD handle, DWORD type, const std::vector<BYTE>& payload, const BYTE lines[6]) {
    if (Btv().users.count(handle) == 0) return CORVEX_ERR_INVALID_HANDLE;
    auto message = std::make_unique<BtvMessage>();
    message->m_dwType = type;
    if (lines != nullptr) memcpy(message->m_abLines, lines, sizeof(message->m_abLines));
    if (!message->SetPayload(payload.data(), static_cast<DWORD>(payload.size()))) return CORVEX_ERR_NO_MEMORY;
    return QueueScriptedLocked(handle, std::move(message));
}

DWORD QueueBtvSettingsLocked(DWORD handle, const DCB& settings) {
    static_assert(sizeof(DCB) == sizeof(BtvMessage::m_abSettings));
    auto message = std::make_unique<BtvMessage>();
    message->m_dwType = kBtvPortSettings;
    memcpy(message->m_abSettings, &settings, sizeof(settings));
    return QueueScriptedLocked(handle, std::move(message));
}

IBtv* NewBtvInterface() { return new (std::nothrow) BtvInterface; }

}  // namespace corvex
