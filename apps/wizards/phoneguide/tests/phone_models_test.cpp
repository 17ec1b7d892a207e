// The routing tables on their own: the text each page shows per model, the
// way on after a search, and Back from the result page by model and pick.
#include <gtest/gtest.h>

#include "phone_models.h"
#include "phoneguide_ids.h"

namespace {

using namespace phoneguide;

TEST(PhoneguideModels, TheListHoldsThirteenModelsInItsSortedOrder) {
    std::vector<std::u16string> names;
    for (const PhoneModel& m : kModels)
        if (m.name) names.push_back(m.name);
    // Entry 0 has no name, so twelve names make thirteen models. Its null name is what makes
    // FillModels show IDS_NOT_IN_LIST instead.
    ASSERT_EQ(names.size(), 12u);  // and "<not in this list>" first
    EXPECT_EQ(kModels[0].name, nullptr);
    // Strictly less, ignoring case, so two names differing only in case fail as well as a pair out
    // of order.
    for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(_wcsicmp(names[i - 1].c_str(), names[i].c_str()), 0) << i;
    EXPECT_EQ(std::u16string(kModels[kFirstChoice].name), u"Nokia 6310");
}

TEST(PhoneguideModels, EachPageShowsItsModelsText) {
    struct Case {
        Page page;
        int model;
        UINT text;
    };
    // A text of 0 means the page has nothing to say for that model, and ShowBody then leaves the
    // body empty. The last row asks for model 13, one past the end of the list, and expects 0 too.
    const Case cases[] = {
        {kPrepare1, 0, IDS_NAME_ANY},
        {kPrepare, 10, IDS_DISCOVER_DOCOMO},
        {kPrepare1, 6, 0},
        {kPasskey, 1, IDS_PASSKEY_AU},
        {kFindPasskey, 6, IDS_PASSKEY_6210},
        {kPasskey, 2, 0},
        {kPrepare2, 5, IDS_DISCOVER_MOTOROLA},
        {kPrepare2, 9, IDS_DISCOVER_NOKIA},
        {kPrepare2, 10, 0},
        {kBonding, 4, IDS_BOND_T68},
        {kBonding, 1, 0},
        {kAutomatic, 8, IDS_AUTOMATIC},
        {kAutomatic, 11, 0},
        {kWelcome, 0, 0},
        {kPrepare1, 13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.page, c.model), c.text) << c.page << " " << c.model;
}

// Every model has a row. After a pick, Back leads to kBonding, or to kAutomatic for models 5, 7, 8
// and 9. Without one it returns to the page that searched: kPrepare2, except for models 6 and 10,
// which search from their passkey pages.
TEST(PhoneguideModels, BackFromTheResultDependsOnTheModelAndThePick) {
    // {model, back when a phone was picked, back when none was}
    const int table[kModelCount][3] = {
        {0, kBonding, kPrepare2},   {1, kBonding, kPrepare2},   {2, kBonding, kPrepare2},    {3, kBonding, kPrepare2},
        {4, kBonding, kPrepare2},   {5, kAutomatic, kPrepare2}, {6, kBonding, kFindPasskey}, {7, kAutomatic, kPrepare2},
        {8, kAutomatic, kPrepare2}, {9, kAutomatic, kPrepare2}, {10, kBonding, kPasskey},    {11, kBonding, kPrepare2},
        {12, kBonding, kPrepare2},
    };
    for (const auto& row : table) {
        EXPECT_EQ(BackOf(kResult, row[0], true), row[1]) << "model " << row[0];
        EXPECT_EQ(BackOf(kResult, row[0], false), row[2]) << "model " << row[0];
    }
}

// The same page can have different predecessors: from kPrepare2, model 1 goes back to kPasskey,
// while model 3, which has no passkey step, goes to kPrepare1.
TEST(PhoneguideModels, BackFromThePasskeyPageReturnsToThePageBeforeIt) {
    EXPECT_EQ(BackOf(kFindPasskey, 6, false), kSelect);
    EXPECT_EQ(BackOf(kPasskey, 10, false), kPrepare);  // the Docomo came from "Prepare the phone."
    EXPECT_EQ(BackOf(kPasskey, 0, false), kPrepare1);
    EXPECT_EQ(BackOf(kPrepare2, 1, false), kPasskey);
    EXPECT_EQ(BackOf(kPrepare2, 3, false), kPrepare1);
}

TEST(PhoneguideModels, OnlyTheSecondPreparationPageBondsAfterItsSearch) {
    // The first value says whether the search found a phone, the second whether that phone is
    // already bonded, in the order PageProcedure::Search fills them.
    const SearchOutcome notBonded{true, false}, bonded{true, true}, nothing{false, false};
    EXPECT_EQ(AfterSearch(kPrepare2, 3, notBonded), kBonding);
    EXPECT_EQ(AfterSearch(kPrepare2, 1, notBonded), kResult);  // the au phone skips bonding
    EXPECT_EQ(AfterSearch(kPrepare2, 3, bonded), kResult);
    EXPECT_EQ(AfterSearch(kPrepare2, 3, nothing), kResult);
    EXPECT_EQ(AfterSearch(kFindPasskey, 6, notBonded), kResult);
    EXPECT_EQ(AfterSearch(kPasskey, 10, notBonded), kResult);
    // The model decides what Next does on kPasskey: model 0 just moves on and searches later from
    // kPrepare2, while model 10 searches at once.
    EXPECT_EQ(StepOf(kPasskey, 0), Step::kMove);
    EXPECT_EQ(StepOf(kPasskey, 10), Step::kSearch);
    EXPECT_EQ(StepOf(kBonding, 2), Step::kBond);
}

}  // namespace
