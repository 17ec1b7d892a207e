// A Pocket Outlook object that belongs to an application object (a contact,
// a folder, an item collection): it keeps the application alive and hands
// it out through get_Application.
#pragma once

#include <pimstore.h>

#include "pim/com_object.h"

namespace host::pim {

template <typename Interface>
class AppChild : public ComObject<Interface> {
public:
    HRESULT get_Application(IPOutlookApp** ppolApp) override {
        if (ppolApp == nullptr) return E_POINTER;
        app_->AddRef();
        *ppolApp = app_;
        return S_OK;
    }

protected:
    explicit AppChild(IPOutlookApp* app) : app_(app) { app_->AddRef(); }
    ~AppChild() override { app_->Release(); }
    IPOutlookApp* app() const { return app_; }

private:
    IPOutlookApp* app_;
};

}  // namespace host::pim
