// Without the application framework there are no wizard screens: the setup
// goes on as after a wizard cancelled at its welcome screen.
#include "setup_wizard.h"

void RunSetupWizard(SetupState*) {}
