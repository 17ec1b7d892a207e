/*
 * Works out each phone model's way through the wizard from the page and the model index alone,
 * with no history kept. StepOf tells whether Next moves, searches or bonds; NextOf then gives the
 * target of a plain move and AfterSearch that of a finished search. BackOf derives the way back
 * from the same model rules, so a change to a forward route needs its counterpart there.
 */
#include "phone_models.h"

#include "phoneguide_ids.h"

namespace phoneguide {
namespace {

// Models by index, for the rules below.
enum Model : int {
    // These values are positions in kModels: a row inserted or moved there shifts them, and
    // kFirstChoice with them.
    kNotInList = 0,
    kAuSony = 1,
    kMotorola = 5,
    kNokia6210 = 6,
    kNokia6310 = 7,
    kNokia8910 = 9,
    kDocomo = 10,
};

// The models whose passkey page comes before the search: they choose or
// find a passkey first.
bool HasPasskeyPage(int model) {
    return model == kNotInList || model == kAuSony || model == kNokia6210 || model == kDocomo;
}

// The models whose passkey page leads to the second preparation page;
// the others search from it.
bool PreparesAfterPasskey(int model) { return model == kNotInList || model == kAuSony; }

// The page that led to the passkey page.
Page BeforePasskey(int model) {
    // Mirrors the selection page's case in NextOf: the 6210 goes straight from the list to its
    // passkey page, the others through a preparation page.
    if (model == kNokia6210) return kSelect;
    return model == kDocomo ? kPrepare : kPrepare1;
}

Page BackFromResult(int model, bool picked) {
    // Without a pick, Back returns to the page the search was started from, which differs for the
    // two models that search from a passkey page.
    if (!picked) {
        if (model == kNokia6210) return kFindPasskey;
        if (model == kDocomo) return kPasskey;
        // Without a device there is nothing to bond with: back to the search.
        return kPrepare2;
    }
    return BondsOnFirstDialUp(model) ? kAutomatic : kBonding;
}

}  // namespace

// This is the order of storage, not of the route: kSelect is ninth here but follows kWelcome for
// every model.
const Page kSheetOrder[kPageCount] = {kWelcome, kPrepare1, kPasskey,   kFindPasskey, kPrepare2,
                                      kBonding, kResult,   kAutomatic, kSelect,      kPrepare};

// A row's position is its model index. A zero marks a text the model lacks, as with the 6210,
// which has only a passkey text.
const PhoneModel kModels[kModelCount] = {
    {nullptr, IDS_NAME_ANY, IDS_PASSKEY_ANY, IDS_DISCOVER_ANY, IDS_BOND_ANY, 0},
    {u"au C413S - Sony", IDS_NAME_AU, IDS_PASSKEY_AU, IDS_DISCOVER_AU, 0, 0},
    {u"Ericsson R520", IDS_NAME_R520, 0, IDS_DISCOVER_R520, IDS_BOND_R520, 0},
    {u"Ericsson T39", IDS_NAME_T39, 0, IDS_DISCOVER_T39, IDS_BOND_T39, 0},
    {u"Ericsson T68/T68i", IDS_NAME_T68, 0, IDS_DISCOVER_T68, IDS_BOND_T68, 0},
    {u"Motorola Timeport 270C", IDS_NAME_MOTOROLA, 0, IDS_DISCOVER_MOTOROLA, IDS_BOND_MOTOROLA, IDS_AUTOMATIC},
    {u"Nokia 6210", 0, IDS_PASSKEY_6210, 0, 0, 0},
    {u"Nokia 6310", IDS_NAME_6310, 0, IDS_DISCOVER_NOKIA, IDS_BOND_NOKIA, IDS_AUTOMATIC},
    {u"Nokia 7650/3650", IDS_NAME_7650, 0, IDS_DISCOVER_7650, IDS_BOND_NOKIA, IDS_AUTOMATIC},
    {u"Nokia 8910", IDS_NAME_8910, 0, IDS_DISCOVER_NOKIA, IDS_BOND_NOKIA, IDS_AUTOMATIC},
    {u"NTT Docomo Paldio 633S", IDS_DISCOVER_DOCOMO, IDS_PASSKEY_DOCOMO, 0, 0, 0},
    {u"Siemens S55/S56", IDS_NAME_SIEMENS, 0, IDS_DISCOVER_SIEMENS, IDS_BOND_SIEMENS, 0},
    {u"Sony Ericsson T610/T616", IDS_NAME_T610, 0, IDS_DISCOVER_T610, IDS_BOND_T610, 0},
};

// The range 7 to 9 takes in index 8, the 7650/3650, which has no enumerator. With index 5 these
// are the four rows that have an automatic text.
bool BondsOnFirstDialUp(int model) { return model == kMotorola || (model >= kNokia6310 && model <= kNokia8910); }

UINT TextOf(Page page, int model) {
    // An index outside 0 to 12 gives 0, the same answer as a page without text.
    if (model < 0 || model >= kModelCount) return 0;
    const PhoneModel& m = kModels[model];
    switch (page) {
        case kPrepare1:
        case kPrepare:
            return m.prepare;
        case kPasskey:
        case kFindPasskey:
            return m.passkey;
        case kPrepare2:
            return m.prepare2;
        case kBonding:
            return m.bonding;
        case kAutomatic:
            return m.automatic;
        default:
            return 0;
    }
}

Step StepOf(Page page, int model) {
    // Page 212 searches for every model. A passkey page searches only where no second preparation
    // follows: model 10 searches from kPasskey, while model 1 moves on to kPrepare2.
    if (page == kPrepare2) return Step::kSearch;
    if ((page == kPasskey || page == kFindPasskey) && !PreparesAfterPasskey(model)) return Step::kSearch;
    return page == kBonding ? Step::kBond : Step::kMove;
}

// Model 7 goes kWelcome, kSelect, kPrepare1, kPrepare2, where the search takes over; model 0 has
// kPasskey between the two preparation pages.
Page NextOf(Page page, int model) {
    switch (page) {
        case kWelcome:
            return kSelect;
        case kSelect:
            if (model == kNokia6210) return kFindPasskey;
            return model == kDocomo ? kPrepare : kPrepare1;
        case kPrepare1:
        case kPrepare:
            return HasPasskeyPage(model) ? kPasskey : kPrepare2;
        case kPasskey:
        case kFindPasskey:
            // Holds for models 0 and 1; for the others StepOf asks for a search here instead of a
            // move.
            return kPrepare2;
        default:  // the automatic page, and any page that ends in the result
            return kResult;
    }
}

Page BackOf(Page page, int model, bool picked) {
    switch (page) {
        case kPrepare1:
        case kPrepare:
            return kSelect;
        case kPasskey:
        case kFindPasskey:
            return BeforePasskey(model);
        case kPrepare2:
            // Undoes the preparation case of NextOf: model 0 returns to kPasskey, model 7 to
            // kPrepare1.
            return HasPasskeyPage(model) ? kPasskey : kPrepare1;
        case kBonding:
            return kPrepare2;
        case kAutomatic:
            return kBonding;
        case kResult:
            return BackFromResult(model, picked);
        default:  // the selection page
            return kWelcome;
    }
}

Page AfterSearch(Page page, int model, const SearchOutcome& outcome) {
    // Only a search from page 212 can lead to bonding, and only with a device found that is not
    // yet bonded.
    if (page != kPrepare2 || !outcome.found || outcome.bonded) return kResult;
    // Model 1 has no bonding text and ends in the result; model 7 with the same outcome goes to
    // kBonding.
    return model == kAuSony ? kResult : kBonding;
}

}  // namespace phoneguide
