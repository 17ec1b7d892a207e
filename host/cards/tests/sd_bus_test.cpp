// The SD bus client interface: the function table and the bus's checks.
#include <gtest/gtest.h>
#include <sdcardddk.h>

#include "cards/card_controller.h"
#include "cards/type_a_card.h"

namespace {

using namespace host::cards;

// Sets dwSize before the call, since SDGetClientFunctions checks it first. A failure is recorded
// by EXPECT_EQ and the table is returned even so, with its entries still null.
SDCARD_API_FUNCTIONS Table() {
    SDCARD_API_FUNCTIONS table{};
    table.dwSize = sizeof(table);
    EXPECT_EQ(SDGetClientFunctions(&table), SD_API_STATUS_SUCCESS);
    return table;
}

TEST(HostSdBus, ClientFunctionsNeedTheTableSize) {
    SDCARD_API_FUNCTIONS table{};
    EXPECT_EQ(SDGetClientFunctions(nullptr), SD_API_STATUS_INVALID_PARAMETER);
    // One byte short of the real size is already refused.
    table.dwSize = sizeof(table) - 1;
    EXPECT_EQ(SDGetClientFunctions(&table), SD_API_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(table.pSDRegisterClient, nullptr) << "a refused table is left alone";
    table = Table();
    EXPECT_NE(table.pSDRegisterClient, nullptr);
    EXPECT_NE(table.pSDSynchronousBusRequest, nullptr);
    EXPECT_NE(table.pSDIODisconnectInterrupt, nullptr);
    EXPECT_NE(table.pSDSetCardFeature, nullptr);
}

TEST(HostSdBus, CallsOnAnUnknownHandleFail) {
    SDCARD_API_FUNCTIONS t = Table();
    // The number was not handed out by Insert(). It is widened to UINT_PTR first because the
    // handle type is as wide as a pointer.
    auto device = reinterpret_cast<SD_DEVICE_HANDLE>(UINT_PTR{0x1234});
    SDCARD_CLIENT_REGISTRATION_INFO info{};
    UCHAR byte = 0;
    ULONG size = 0;
    SDIO_CARD_INFO card{};
    // The other arguments here are well formed, so the refusal can come only from the handle.
    EXPECT_EQ(t.pSDRegisterClient(device, nullptr, &info), SD_API_STATUS_INVALID_HANDLE);
    EXPECT_EQ(t.pSDReadWriteRegistersDirect(device, SD_IO_READ, 1, 0x13, FALSE, &byte, 1),
              SD_API_STATUS_INVALID_HANDLE);
    EXPECT_EQ(t.pSDGetTuple(device, 0x22, nullptr, &size, FALSE), SD_API_STATUS_INVALID_HANDLE);
    EXPECT_EQ(t.pSDCardInfoQuery(device, SD_INFO_SDIO, &card, sizeof card), SD_API_STATUS_INVALID_HANDLE);
    EXPECT_EQ(t.pSDSynchronousBusRequest(device, 53, 0, SD_READ, ResponseR5, nullptr, 1, 1, &byte, 0),
              SD_API_STATUS_INVALID_HANDLE);
    t.pSDIODisconnectInterrupt(device);  // nothing to do, no crash
}

TEST(HostSdBus, ForgottenCardsAreUnknown) {
    auto card = TypeACard::Create(TypeACardDefaults(), nullptr);
    DWORD handle = card->Insert();
    SDCARD_API_FUNCTIONS t = Table();
    // A card's handle is a DWORD and becomes a device handle by this cast alone.
    auto device = reinterpret_cast<SD_DEVICE_HANDLE>(UINT_PTR{handle});
    SDIO_CARD_INFO info{};
    // The same query before and after ForgetSdCard shows that the first answer came from the card
    // and that forgetting it changed the result, though the card object is still alive.
    EXPECT_EQ(t.pSDCardInfoQuery(device, SD_INFO_SDIO, &info, sizeof info), SD_API_STATUS_SUCCESS);
    ForgetSdCard(handle);
    EXPECT_EQ(t.pSDCardInfoQuery(device, SD_INFO_SDIO, &info, sizeof info), SD_API_STATUS_INVALID_HANDLE);
}

TEST(HostSdBus, BusChecksPointers) {
    auto card = TypeACard::Create(TypeACardDefaults(), nullptr);
    DWORD handle = card->Insert();
    SDCARD_API_FUNCTIONS t = Table();
    auto device = reinterpret_cast<SD_DEVICE_HANDLE>(UINT_PTR{handle});
    // With a valid handle, each of these calls leaves out a pointer that it needs.
    EXPECT_EQ(t.pSDRegisterClient(device, nullptr, nullptr), SD_API_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(t.pSDReadWriteRegistersDirect(device, SD_IO_READ, 1, 0x13, FALSE, nullptr, 1),
              SD_API_STATUS_INVALID_PARAMETER);
    // The missing size pointer is what is refused: a null buffer alone is a legal way to ask for a
    // tuple's length.
    EXPECT_EQ(t.pSDGetTuple(device, 0x22, nullptr, nullptr, FALSE), SD_API_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(t.pSDSynchronousBusRequest(device, 53, 0, SD_READ, ResponseR5, nullptr, 1, 4, nullptr, 0),
              SD_API_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(t.pSDIOConnectInterrupt(device, nullptr), SD_API_STATUS_INVALID_PARAMETER);
    // The card counts an operation as soon as one of these calls gets to it, even one it then
    // fails, so 0 means that the bus itself refused them.
    EXPECT_EQ(card->OperationCount(), 0u) << "refused before reaching the card";
    ForgetSdCard(handle);
}

}  // namespace
