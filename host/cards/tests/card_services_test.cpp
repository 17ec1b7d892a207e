// PC Card services as "pcmcia.dll": the entry points per build, tuples,
// windows with a stride, configuration, the interrupt, removal and
// injected failures.
#include <gtest/gtest.h>
#include <cardserv.h>
#include <pkfuncs.h>

#include <atomic>

#include "cards/card_controller.h"
#include "cards/card_services.h"
#include "cards/cf_card.h"

namespace {

using namespace host::cards;

// The socket the fixture's card sits in; 4 and 7 are used below for a second card and for an empty
// socket.
constexpr uint8_t kSocket = 3;

// The entry points a client binds by name.
struct Bound {
    HMODULE module = nullptr;
    REGISTERCLIENT registerClient;
    DEREGISTERCLIENT deregisterClient;
    GETFIRSTTUPLE firstTuple;
    GETNEXTTUPLE nextTuple;
    GETTUPLEDATA tupleData;
    GETPARSEDTUPLE parsedTuple;
    REQUESTWINDOW requestWindow;
    MAPWINDOW mapWindow;
    RELEASEWINDOW releaseWindow;
    REQUESTCONFIG requestConfig;
    REQUESTIRQ requestIrq;
    RELEASEIRQ releaseIrq;

    // Binds whatever pcmcia.dll is registered at this moment, so RegisterPcmciaModule has to run
    // first. Nothing is checked here: a name the module lacks leaves a null pointer, which would
    // only show when a test calls it.
    Bound() {
        module = LoadLibraryW(u"pcmcia.dll");
        auto get = [&](const char* name) { return GetProcAddressA(module, name); };
        registerClient = reinterpret_cast<REGISTERCLIENT>(get("CardRegisterClient"));
        deregisterClient = reinterpret_cast<DEREGISTERCLIENT>(get("CardDeregisterClient"));
        firstTuple = reinterpret_cast<GETFIRSTTUPLE>(get("CardGetFirstTuple"));
        nextTuple = reinterpret_cast<GETNEXTTUPLE>(get("CardGetNextTuple"));
        tupleData = reinterpret_cast<GETTUPLEDATA>(get("CardGetTupleData"));
        parsedTuple = reinterpret_cast<GETPARSEDTUPLE>(get("CardGetParsedTuple"));
        requestWindow = reinterpret_cast<REQUESTWINDOW>(get("CardRequestWindow"));
        mapWindow = reinterpret_cast<MAPWINDOW>(get("CardMapWindow"));
        releaseWindow = reinterpret_cast<RELEASEWINDOW>(get("CardReleaseWindow"));
        requestConfig = reinterpret_cast<REQUESTCONFIG>(get("CardRequestConfiguration"));
        requestIrq = reinterpret_cast<REQUESTIRQ>(get("CardRequestIRQ"));
        releaseIrq = reinterpret_cast<RELEASEIRQ>(get("CardReleaseIRQ"));
    }
    ~Bound() { FreeLibrary(module); }
};

// Shared by all tests in the process, so a test that checks it must set it to zero first.
std::atomic<int> g_removals{0};

// Registered as the event callback of each test client. Events other than a removal are
// acknowledged without being counted.
STATUS CountRemovals(CARD_EVENT event, CARD_SOCKET_HANDLE, PCARD_EVENT_PARMS) {
    if (event == CE_CARD_REMOVAL) ++g_removals;
    return CERR_SUCCESS;
}

class HostPcCardServices : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPcmciaModule();
        // Must follow the module registration, because the constructor loads the library and looks
        // up its names.
        cs_ = std::make_unique<Bound>();
        card_ = CfCard::Create({}, std::make_shared<CardController>());
        // The 2 matches the register stride that MapUart expects back.
        InsertPcCard(kSocket, card_, 2);
        ClearCardServicesFailures();
    }
    void TearDown() override {
        // Failures are injected into shared state, so one left pending would otherwise hit the
        // next test.
        ClearCardServicesFailures();
        ForgetPcCard(kSocket);
    }
    CARD_CLIENT_HANDLE Register() {
        CARD_REGISTER_PARMS parms{0x001C, 0xFFFF, 0x1234};
        return cs_->registerClient(&CountRemovals, &parms);
    }
    // The data of a tuple found by CardGetFirstTuple or CardGetNextTuple.
    Bytes TupleData(const CARD_TUPLE_PARMS& tuple) {
        // The call returns the tuple's bytes directly behind its parameter block, so both are laid
        // out as one object with room for 32 bytes of data.
        struct {
            CARD_DATA_PARMS parms;
            BYTE data[32];
        } data{};
        data.parms.hSocket = tuple.hSocket;
        data.parms.uDesiredTuple = tuple.uTupleCode;
        // The offset left by the tuple search picks the exact tuple, which matters when several
        // share a code.
        data.parms.uCISOffset = tuple.uCISOffset;
        data.parms.uBufLen = sizeof data.data;
        EXPECT_EQ(cs_->tupleData(&data.parms), static_cast<STATUS>(CERR_SUCCESS));
        // uDataLen is filled in by the call. The tuples read here have bodies of 4, 12 and 13
        // bytes, well within the buffer.
        return Bytes(data.data, data.data + data.parms.uDataLen);
    }
    // A client with the card's UART mapped; returns the mapped base.
    BYTE* MapUart(CARD_CLIENT_HANDLE client) {
        // Asks for 32 card registers. At a stride of 2 they take up 64 bytes of host addresses,
        // with register n at base + 2n.
        CARD_WINDOW_PARMS window{{kSocket, 0}, WIN_ATTR_IO_SPACE, 32, WIN_SPEED_USE_WAIT};
        CARD_WINDOW_HANDLE w = cs_->requestWindow(client, &window);
        EXPECT_NE(w, nullptr);
        CARD_CONFIG_INFO config{{kSocket, 0}, 0x0102, 0x02, 0x32, 0, 0, 0x07, 0x21, 0x29, 0, 0, 0};
        // The card decodes its registers only once configured; without this step the mapped window
        // would read as 0xFF.
        EXPECT_EQ(cs_->requestConfig(client, &config), static_cast<STATUS>(CERR_SUCCESS));
        UINT32 stride = 0;
        // The mapping starts at the UART's own offset on the card, so the returned base is
        // register 0.
        auto* base = static_cast<BYTE*>(cs_->mapWindow(w, kCfUartOffset, 32, &stride));
        EXPECT_EQ(stride, 2u);
        return base;
    }

    std::unique_ptr<Bound> cs_;
    std::shared_ptr<CfCard> card_;
};

TEST_F(HostPcCardServices, EntryPointsPerBuild) {
    struct Case {
        const char* name;
        PcmciaBuild build;
        std::vector<std::string> omit;
        size_t expected;
        const char* absent;
    } cases[] = {
        {"Windows CE 4", PcmciaBuild::kCe4, {}, 26, "CardSystemPower"},
        {"Windows CE 3.0", PcmciaBuild::kCe30, {}, 24, "CardPowerOn"},
        {"one left out", PcmciaBuild::kCe4, {"CardMapWindow"}, 25, "CardMapWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the registration made in SetUp, and has to precede the load so that the new
        // build and omissions take effect.
        RegisterPcmciaModule(c.build, c.omit);
        HMODULE module = LoadLibraryW(u"pcmcia.dll");
        ASSERT_NE(module, nullptr);
        size_t found = 0;
        // Counts the full CE 4 list plus CardSystemPower, which that list lacks. CE 3.0 has 23 of
        // the CE 4 names and CardSystemPower, making 24; leaving out CardMapWindow gives 26 - 1 =
        // 25.
        for (const std::string& name : CardServicesEntryNames(PcmciaBuild::kCe4))
            found += GetProcAddressA(module, name.c_str()) != nullptr;
        found += GetProcAddressA(module, "CardSystemPower") != nullptr;
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(GetProcAddressA(module, c.absent), nullptr);
        FreeLibrary(module);
    }
    EXPECT_EQ(CardServicesEntryNames(PcmciaBuild::kCe30).back(), "CardSystemPower");
    // The 23 names common to both builds fill indexes 0 to 22, and CardSystemPower follows at 23.
    EXPECT_EQ(CardServicesEntryNames(PcmciaBuild::kCe30)[22], "CardAccessConfigurationRegister");
}

TEST_F(HostPcCardServices, TuplesAndTheConfigurationTable) {
    CARD_TUPLE_PARMS tuple{{kSocket, 0}, 0, CISTPL_MANFID};
    ASSERT_EQ(cs_->firstTuple(&tuple), static_cast<STATUS>(CERR_SUCCESS));
    EXPECT_EQ(tuple.uTupleCode, CISTPL_MANFID);
    // The link is the length of the tuple body: two 16-bit values, the manufacturer and the card
    // id.
    EXPECT_EQ(tuple.uTupleLink, 4);
    Bytes manfid = TupleData(tuple);
    ASSERT_EQ(manfid.size(), 4u);
    // Tuple values are stored low byte first, so 0x04, 0x01 reads back as 0x0104, the default
    // manufacturer.
    EXPECT_EQ(manfid[0] | (manfid[1] << 8), 0x0104);
    EXPECT_EQ(cs_->nextTuple(&tuple), static_cast<STATUS>(CERR_NO_MORE_ITEMS));

    // CISTPL_END as the wanted code matches tuples of any code, so this walks the whole CIS rather
    // than looking for an end marker.
    CARD_TUPLE_PARMS any{{kSocket, 0}, 0, CISTPL_END};
    int count = 0;
    for (STATUS s = cs_->firstTuple(&any); s == CERR_SUCCESS; s = cs_->nextTuple(&any)) ++count;
    EXPECT_EQ(count, 4);

    PARSED_CFTABLE table[11];
    // In: the room in the table. Out: the number of entries filled in.
    UINT items = 11;
    ASSERT_EQ(cs_->parsedTuple({kSocket, 0}, CISTPL_CFTABLE_ENTRY, table, &items), static_cast<STATUS>(CERR_SUCCESS));
    ASSERT_EQ(items, 1u);
    EXPECT_EQ(table[0].ConfigIndex, 0x21);
    EXPECT_EQ(table[0].NumIOEntries, 1);
    EXPECT_EQ(table[0].IOBase[0], 0u);

    // A socket that never had a card answers CERR_BAD_SOCKET, while one whose card was pulled
    // answers CERR_NO_CARD, as the removal test checks.
    CARD_TUPLE_PARMS elsewhere{{7, 0}, 0, CISTPL_MANFID};
    EXPECT_EQ(cs_->firstTuple(&elsewhere), static_cast<STATUS>(CERR_BAD_SOCKET));
}

// The raw configuration table entry is a well-formed Metaformat tuple that
// says what the parsed entry says.
TEST_F(HostPcCardServices, ConfigurationEntryTupleMatchesTheParsedEntry) {
    // The first byte is the index with the top two bits set: 0x21 | 0xC0 = 0xE1, 0x25 | 0xC0 =
    // 0xE5. Lengths are stored less one, so 0x80 becomes 0x7F and 8 becomes 0x07. A base of 0x2F8
    // does not fit one byte, so it takes two, low byte first, and the range descriptor changes
    // from 0x50 to 0x60.
    struct Case {
        const char* name;
        CfCardConfig config;
        Bytes tuple;
    } cases[] = {
        {"defaults",
         {},
         {0xE1,                // index 0x21, default entry, interface byte follows
          0x01,                // I/O and memory interface
          0x19,                // Vcc description, I/O space, interrupt
          0x01, 0x55,          // Vcc: nominal 5.0 V
          0xD0, 0x50,          // 8-bit I/O, 16 lines; one range: 1-byte base, 1-byte length
          0x00, 0x7F,          // base 0, 0x80 bytes
          0x30, 0xFF, 0xFF}},  // level interrupt, any of IRQ 0-15
        {"COM2 range",
         {.config_index = 0x25, .io_base = 0x2F8, .io_length = 8},
         {0xE5, 0x01, 0x19, 0x01, 0x55, 0xD0, 0x60,  // one range: 2-byte base, 1-byte length
          0xF8, 0x02, 0x07,                          // base 0x2F8, 8 bytes
          0x30, 0xFF, 0xFF}},
    };
    // A second socket leaves the fixture's card in place.
    constexpr uint8_t kOther = kSocket + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only tuples are read from this card, so it gets no controller.
        InsertPcCard(kOther, CfCard::Create(c.config, nullptr));
        CARD_TUPLE_PARMS tuple{{kOther, 0}, 0, CISTPL_CFTABLE_ENTRY};
        ASSERT_EQ(cs_->firstTuple(&tuple), static_cast<STATUS>(CERR_SUCCESS));
        EXPECT_EQ(tuple.uTupleLink, c.tuple.size());
        EXPECT_EQ(TupleData(tuple), c.tuple);

        PARSED_CFTABLE table[11];
        UINT items = 11;
        ASSERT_EQ(cs_->parsedTuple({kOther, 0}, CISTPL_CFTABLE_ENTRY, table, &items),
                  static_cast<STATUS>(CERR_SUCCESS));
        EXPECT_EQ(table[0].ConfigIndex, c.config.config_index);
        EXPECT_TRUE(table[0].ContainsDefaults);
        EXPECT_EQ(table[0].IFaceType, 1);
        // Voltages are parsed in hundredths of a volt, so 500 is the 5.0 V of the raw entry.
        EXPECT_EQ(table[0].VccDescr.NominalV, 500);
        EXPECT_EQ(table[0].IOBase[0], c.config.io_base);
        EXPECT_EQ(table[0].IOLength[0], c.config.io_length);
        // TearDown forgets kSocket alone, so this card has to go here, which also frees the socket
        // for the next case.
        ForgetPcCard(kOther);
    }
}

TEST_F(HostPcCardServices, WindowsMapRegistersWithTheStride) {
    CARD_CLIENT_HANDLE client = Register();
    ASSERT_NE(client, nullptr);
    BYTE* base = MapUart(client);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(GetSocketState(kSocket).mapped_address, kCfUartOffset);
    BYTE lsr = 0, value = 0x5A, back = 0, lane = 0;
    // Register 5 at stride 2 is base + 10. The expected 0x60 is 0x20 | 0x40, the two transmitter
    // bits, with no data ready.
    ASSERT_TRUE(CeSafeCopyMemory(&lsr, base + 5 * 2, 1));
    EXPECT_EQ(lsr, 0x60) << "the line status register: transmitter empty and idle";
    // Register 7 is the scratch register: it holds what is written and has no effect on the UART,
    // so it suits a round trip.
    ASSERT_TRUE(CeSafeCopyMemory(base + 7 * 2, &value, 1));
    ASSERT_TRUE(CeSafeCopyMemory(&back, base + 7 * 2, 1));
    EXPECT_EQ(back, 0x5A);
    ASSERT_TRUE(CeSafeCopyMemory(&lane, base + 1, 1));
    EXPECT_EQ(lane, 0xFF) << "the other byte lane floats";
    // Offset 63 is the last of the window's 64 bytes, so two bytes end one past it. The copy is
    // refused as a whole, before the handler is asked for the valid byte.
    EXPECT_FALSE(CeSafeCopyMemory(&back, base + 63, 2)) << "a copy running out of the window faults";
    BYTE plain[2] = {1, 2}, copy[2] = {};
    // With neither end in a window the safe copy is an ordinary memory copy.
    EXPECT_TRUE(CeSafeCopyMemory(copy, plain, 2));
    EXPECT_EQ(copy[1], 2);

    // The window and the configuration are deliberately still held here: deregistering has to
    // release both.
    ASSERT_EQ(cs_->deregisterClient(client), static_cast<STATUS>(CERR_SUCCESS));
    EXPECT_FALSE(CeSafeCopyMemory(&lsr, base + 5 * 2, 1)) << "the window is gone with its client";
    SocketState state = GetSocketState(kSocket);
    EXPECT_EQ(state.windows, 0u);
    EXPECT_FALSE(state.configured);
    EXPECT_FALSE(card_->Configured());
    EXPECT_EQ(cs_->deregisterClient(client), static_cast<STATUS>(CERR_BAD_HANDLE));
}

TEST_F(HostPcCardServices, RemovalFaultsAccessesAndTellsClients) {
    CARD_CLIENT_HANDLE client = Register();
    BYTE* base = MapUart(client);
    g_removals = 0;
    RemovePcCard(kSocket);
    // Checked without waiting, so the callback has to have run by the time RemovePcCard returns.
    EXPECT_EQ(g_removals, 1);
    BYTE lsr;
    EXPECT_FALSE(CeSafeCopyMemory(&lsr, base + 5 * 2, 1));
    EXPECT_FALSE(CeSafeCopyMemory(base, &lsr, 1));
    CARD_TUPLE_PARMS tuple{{kSocket, 0}, 0, CISTPL_MANFID};
    EXPECT_EQ(cs_->firstTuple(&tuple), static_cast<STATUS>(CERR_NO_CARD));
    // A client outlives its card and must still be able to deregister afterwards.
    EXPECT_EQ(cs_->deregisterClient(client), static_cast<STATUS>(CERR_SUCCESS));
}

TEST_F(HostPcCardServices, OneInterruptPerSocket) {
    CARD_CLIENT_HANDLE client = Register();
    auto isr = [](UINT_PTR) {};
    ASSERT_EQ(cs_->requestIrq(client, {kSocket, 0}, isr, 0), static_cast<STATUS>(CERR_SUCCESS));
    EXPECT_TRUE(card_->InterruptConnected());
    // The socket's interrupt is taken even for the client that already holds it.
    EXPECT_EQ(cs_->requestIrq(client, {kSocket, 0}, isr, 0), static_cast<STATUS>(CERR_IN_USE));
    ASSERT_EQ(cs_->releaseIrq(client, {kSocket, 0}), static_cast<STATUS>(CERR_SUCCESS));
    EXPECT_FALSE(card_->InterruptConnected());
    // Requested again and left connected, so that deregistering is what has to disconnect it.
    ASSERT_EQ(cs_->requestIrq(client, {kSocket, 0}, isr, 0), static_cast<STATUS>(CERR_SUCCESS));
    cs_->deregisterClient(client);
    EXPECT_FALSE(card_->InterruptConnected()) << "released with the client";
}

TEST_F(HostPcCardServices, InjectedFailures) {
    // The number is how many matching calls pass before the failure: 0 fails the very first one.
    // The registration that follows has another name and is unaffected.
    FailCardServicesCalls("CardRequestWindow", 0);
    CARD_CLIENT_HANDLE client = Register();
    ASSERT_NE(client, nullptr);
    CARD_WINDOW_PARMS window{{kSocket, 0}, WIN_ATTR_IO_SPACE, 32, WIN_SPEED_USE_WAIT};
    EXPECT_EQ(cs_->requestWindow(client, &window), nullptr);
    // The handle is not kept, as deregistering the client below releases the window.
    EXPECT_NE(cs_->requestWindow(client, &window), nullptr) << "only the first";
    // With 1, the first lookup goes through and the second fails.
    FailCardServicesCalls("", 1);
    CARD_TUPLE_PARMS tuple{{kSocket, 0}, 0, CISTPL_MANFID};
    EXPECT_EQ(cs_->firstTuple(&tuple), static_cast<STATUS>(CERR_SUCCESS));
    EXPECT_EQ(cs_->firstTuple(&tuple), static_cast<STATUS>(CERR_GENERAL_FAILURE));
    // Empties the call log, not the injected failures, so that the list checked below starts from
    // here.
    ClearCardServicesCalls();
    cs_->deregisterClient(client);
    EXPECT_EQ(CardServicesCalls(), std::vector<std::string>{"CardDeregisterClient"});
}

}  // namespace
