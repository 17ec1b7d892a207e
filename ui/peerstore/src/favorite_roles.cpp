/*
 * Holds the fixed role table and searches it by bit, handing out pointers into the table itself,
 * so callers have nothing to free.
 */
#include "favorite_roles.h"

#include "peerstore.h"

namespace peerstore {
namespace {

// Four rows share kSerialPort, so a service class alone does not identify a role; the bit does.
constexpr FavoriteRole kRoles[] = {
    {FAVORITE_PHONE, TEXT("UseFavoritePhone"), TEXT("Norvane BT Phone"), kDialupNetworking},
    {FAVORITE_LAP, TEXT("UseFavoriteLap"), TEXT("Norvane BT LAP"), kLanAccess},
    {FAVORITE_DESKTOP, TEXT("UseFavoriteDesktop"), TEXT("Norvane BT Desktop"), kSerialPort},
    {FAVORITE_PRINTER, TEXT("UseFavoritePrinter"), TEXT("Norvane BT Printer"), kSerialPort},
    {FAVORITE_FAX, TEXT("UseFavoriteFax"), TEXT("Norvane BT FAX"), kFax},
    {FAVORITE_COM, TEXT("UseFavoriteCom"), TEXT("Norvane BT COM Port"), kSerialPort},
    {FAVORITE_HEADSET, TEXT("UseFavoriteHeadset"), TEXT("Norvane BT Headset"), kHeadset},
    {FAVORITE_COM2, TEXT("UseFavoriteCom2"), TEXT("Norvane BT COM Port 2"), kSerialPort},
};

}  // namespace

const FavoriteRole* FindFavoriteRole(DWORD role) {
    // Compares the whole value, not a mask, so combined bits match no row.
    for (const FavoriteRole& known : kRoles)
        if (known.bit == role) return &known;
    return nullptr;
}

}  // namespace peerstore
