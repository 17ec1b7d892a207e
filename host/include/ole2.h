// The OLE umbrella header, as CE sources include it.
#pragma once

#include "objbase.h"
#include "oleauto.h"
