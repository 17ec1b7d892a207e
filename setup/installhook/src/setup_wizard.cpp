#include "setup_wizard.h"

// The wizard's screens are not built yet: the setup goes on as after a
// wizard cancelled at its welcome screen, with the defaults.
void RunSetupWizard(SetupState*) {}
