#include "favorite_roles.h"

namespace peerstore {
namespace {

constexpr WORD kSerialPort = 0x1101;
constexpr WORD kLanAccess = 0x1102;
constexpr WORD kDialupNetworking = 0x1103;
constexpr WORD kHeadset = 0x1108;
constexpr WORD kFax = 0x1111;

constexpr FavoriteRole kRoles[] = {
    {0x01, TEXT("UseFavoritePhone"), TEXT("Norvane BT Phone"), kDialupNetworking},
    {0x02, TEXT("UseFavoriteLap"), TEXT("Norvane BT LAP"), kLanAccess},
    {0x04, TEXT("UseFavoriteDesktop"), TEXT("Norvane BT Desktop"), kSerialPort},
    {0x08, TEXT("UseFavoritePrinter"), TEXT("Norvane BT Printer"), kSerialPort},
    {0x10, TEXT("UseFavoriteFax"), TEXT("Norvane BT FAX"), kFax},
    {0x20, TEXT("UseFavoriteCom"), TEXT("Norvane BT COM Port"), kSerialPort},
    {0x40, TEXT("UseFavoriteHeadset"), TEXT("Norvane BT Headset"), kHeadset},
    {0x80, TEXT("UseFavoriteCom2"), TEXT("Norvane BT COM Port 2"), kSerialPort},
};

}  // namespace

const FavoriteRole* FindFavoriteRole(DWORD role) {
    for (const FavoriteRole& known : kRoles)
        if (known.bit == role) return &known;
    return nullptr;
}

}  // namespace peerstore
