/*
 * Reads into a zeroed local buffer and copies it out only on success, so a failed read leaves
 * empty text.
 */
#include "obex_settings.h"

#include "reg_key.h"
#include "store_state.h"

namespace obstore {

bool ReadObexSetting(const WCHAR* valueName, WCHAR (&out)[kSettingUnits]) {
    out[0] = 0;
    WCHAR data[kSettingUnits] = {};
    if (!RegKey(HKEY_LOCAL_MACHINE, kObexKey).ReadString(valueName, data, kSettingUnits)) return false;
    wmemcpy(out, data, kSettingUnits);
    return true;
}

}  // namespace obstore
