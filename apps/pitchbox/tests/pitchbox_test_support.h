// The send add-in's tests: this process is the sending handheld (its
// contact store, the personal information manager running the add-in),
// a process of its own the receiving handheld on the same air, whose
// Object Push server stores what arrives in its inbox.
#pragma once

#include <gtest/gtest.h>
#include <pimstore.h>

#include <memory>
#include <string>
#include <vector>

#include <host_testing/air_process.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/quorl_script.h>
#include <host_testing/window_driver.h>

#include "conversion_test_support.h"

namespace pitchbox_test {

using conversion_test::ContactView;

// The receiving handheld's address, as the picker shows it.
extern const std::u16string kFarText;
// The device picker's title, and the send dialog's.
inline constexpr char16_t kPickerTitle[] = u"Bluetooth Devices";
inline constexpr char16_t kSendTitle[] = u"Send Contacts";
// The type of every box the add-in shows when a send goes wrong.
inline constexpr UINT kAlert = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

inline bool DeviceFileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

class PitchboxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the receiving handheld: Object Push (mode 0) or only File
    // Transfer (mode 1).
    void StartFar(int mode = 0);
    // Starts the receiving handheld running Catchbox, its reception waiting.
    void StartFarCatchbox();
    // Saves a contact on this handheld; returns its object identifier.
    DWORD Save(const ContactView& texts);
    // The card the conversion writes for a stored contact.
    std::string CardOf(DWORD oid);
    // The bytes of a file in the receiving handheld's inbox ("" when missing).
    std::string Received(const std::string& name) const;
    std::vector<std::string> ReceivedNames() const;
    // The inbox's folder on this machine.
    std::filesystem::path FarInbox() const;
    // How often the receiving handheld reported `line`.
    size_t FarCount(const std::string& line) const;
    // Runs the add-in as the personal information manager does, with these
    // contacts selected, until it returns.
    void Send(const std::vector<DWORD>& oids);

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    std::unique_ptr<host_testing::AirProcess> far;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
    conversion_test::Ref<IPOutlookApp> app;
};

}  // namespace pitchbox_test
