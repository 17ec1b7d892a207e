/*
 * Fills in one wizard description from the page table and hands it to the framework, which runs
 * the pages in table order from index 0. The page procedures start threads of their own, so the
 * function ends by waiting for them.
 */
#include "new_device_wizard.h"

#include "nrvnapp.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "search.h"
#include "wizard_pages.h"

namespace {

// The page count is taken from this table's size, so a new row needs no other change here.
const NrvnWizardPage kPages[] = {
    {u"IDD_INTERIOR1", SearchOptionsPageProc, 7},
    {u"IDD_SEARCHING", SearchingPageProc, 7},
    {u"IDD_SDP", ServiceBrowsePageProc, 7},
};

}  // namespace

void RunNewDeviceWizard(HWND window) {
    NrvnWizard wizard{};
    wizard.cbSize = sizeof(wizard);
    wizard.nPages = sizeof(kPages) / sizeof(kPages[0]);
    wizard.nStartPage = 0;
    wizard.fIntroFinish = 1;
    wizard.fConfirmCancel = 1;
    wizard.hwndParent = window;
    wizard.pszTitle = Text(IDS_NEW_DEVICES_TITLE);
    wizard.dwUser[0] = 104;
    wizard.dwUser[1] = 213;
    wizard.dwUser[2] = 102;
    wizard.idBitmapSquare = IDB_WIZARD_SQUARE;
    wizard.idBitmapPortrait = IDB_WIZARD_PORTRAIT;
    wizard.idBitmapLandscape = IDB_WIZARD_LANDSCAPE;
    wizard.pszIntroTitle = Text(IDS_INTRO_TITLE);
    wizard.pszIntroText = Text(IDS_INTRO_TEXT);
    wizard.pPages = kPages;
    Nrvn_Wizard(&wizard);
    // Both joins follow the wizard's return, so no search or browse thread outlives this call.
    JoinSearchThreads();
    JoinServiceBrowse();
}
