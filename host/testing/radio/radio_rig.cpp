/*
 * Wraps a radio model that plays the controller's side over a pipe or a tty. The two factories
 * build the model first and make a rig only around one that exists, so the forwarding methods use
 * model_ without a check. Hooks and packets are moved on to the model, and the rig keeps no state
 * besides it.
 */
#include "host_testing/radio_rig.h"

#include "radio/radio_model.h"

namespace host_testing {
namespace {

// Copies the pace alone; the other settings keep their defaults, so a new option has no effect
// until it is copied here.
radio::RadioSettings SettingsOf(const RadioOptions& options) {
    radio::RadioSettings settings;
    settings.pace = options.pace;
    return settings;
}

}  // namespace

std::unique_ptr<RadioRig> RadioRig::OnPipe(const std::string& pipe, RadioOptions options) {
    auto model = radio::RadioModel::OnPipe(pipe, SettingsOf(options));
    if (!model) return nullptr;
    return std::unique_ptr<RadioRig>(new RadioRig(std::move(model)));
}

std::unique_ptr<RadioRig> RadioRig::OnTty(const std::string& path, RadioOptions options, std::string* error) {
    auto model = radio::RadioModel::OnTty(path, SettingsOf(options), error);
    // The model is the one that fills in error; the rig adds nothing to it.
    if (!model) return nullptr;
    return std::unique_ptr<RadioRig>(new RadioRig(std::move(model)));
}

RadioRig::RadioRig(std::unique_ptr<radio::RadioModel> model) : model_(std::move(model)) {}
// Defined where the model's full type is included, which unique_ptr needs to delete it.
RadioRig::~RadioRig() = default;

bool RadioRig::WaitLinkUp(int timeout_ms) { return model_->WaitLinkUp(timeout_ms); }
void RadioRig::SetSilent(bool silent) { model_->SetSilent(silent); }

void RadioRig::SetCommandHook(PacketHook hook) { model_->SetCommandHook(std::move(hook)); }
void RadioRig::SetAclHook(PacketHook hook) { model_->SetAclHook(std::move(hook)); }
void RadioRig::SetScoHook(PacketHook hook) { model_->SetScoHook(std::move(hook)); }
void RadioRig::SetVendorHook(PacketHook hook) { model_->SetVendorHook(std::move(hook)); }

void RadioRig::SendEvent(Bytes event) { model_->SendEvent(std::move(event)); }
void RadioRig::SendAcl(Bytes packet) { model_->SendAcl(std::move(packet)); }
void RadioRig::SendSco(Bytes packet) { model_->SendSco(std::move(packet)); }
void RadioRig::SendVendor(Bytes reply) { model_->SendVendor(std::move(reply)); }

RadioCounts RadioRig::Counts() const { return model_->Stats(); }

std::vector<uint16_t> RadioRig::CommandLog() const { return model_->CommandLog(); }

}  // namespace host_testing
