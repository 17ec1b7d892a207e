// Phoneguide's phone models and the way through its pages for each: which
// instruction text a page shows and where Next and Back lead. Plain data and
// functions, so that every route can be read and tested without windows.
#pragma once

#include <windows.h>

namespace phoneguide {

// The pages, named by their templates.
enum Page : int {
    kWelcome = 136,
    kSelect = 173,
    kPrepare1 = 210,
    kPasskey = 211,
    kPrepare2 = 212,
    kBonding = 213,
    kResult = 214,
    kAutomatic = 215,
    kPrepare = 216,
    kFindPasskey = 217,
};
// The order in which the sheet holds them (the first is where it starts).
inline constexpr int kPageCount = 10;
extern const Page kSheetOrder[kPageCount];

// A model as the list shows it, with its texts (string ids, 0 for none).
struct PhoneModel {
    const WCHAR* name;  // null: the "<not in this list>" string
    UINT prepare;       // 210 or 216
    UINT passkey;       // 211 or 217
    UINT prepare2;      // 212
    UINT bonding;       // 213
    UINT automatic;     // 215
};
// The models in the list's order: the model index is the position here.
inline constexpr int kModelCount = 13;
extern const PhoneModel kModels[kModelCount];
// The model the list starts with ("Nokia 6310").
inline constexpr int kFirstChoice = 7;

// The instruction text a body page shows for a model (0: none).
UINT TextOf(Page page, int model);

// What Next on a page does before it moves.
enum class Step { kMove, kSearch, kBond };
Step StepOf(Page page, int model);

// Next from the pages that simply move on (no search, no bonding).
Page NextOf(Page page, int model);
// Back from any page but the welcome page (whose Back closes the wizard);
// `picked` matters on the result page only.
Page BackOf(Page page, int model, bool picked);

// Where the wizard goes after a search from `page` ended with these results.
struct SearchOutcome {
    bool found = false;  // a device was picked and its bond could be tested
    bool bonded = false;
};
Page AfterSearch(Page page, int model, const SearchOutcome& outcome);
// Whether Next on the bonding page skips bonding: such phones bond on their
// first dial-up connection, and the wizard goes on to the automatic page.
bool BondsOnFirstDialUp(int model);

}  // namespace phoneguide
