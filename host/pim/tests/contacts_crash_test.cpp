// The store across processes: a contact saved by one process is there for
// the next (a restart), and a process killed in the middle of a save leaves
// every contact whole or as it was.
#include <gtest/gtest.h>
#include <pimstore.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host_testing/child_process.h"
#include "pim_test_util.h"

namespace {

using pim_test::Read;
using pim_test::Ref;

class HostContactsCrash : public pim_test::PimTest {
protected:
    std::filesystem::path Child() const { return host_testing::ExecutableFolder() / "contacts_child"; }
    std::filesystem::path Output() const { return root_.path() / "child.out"; }
    std::filesystem::path Marker() const { return root_.path() / "stopped"; }

    // Runs the child until it stops inside its save, then kills it.
    void KillInsideSave(const char* mode) {
        host_testing::ChildProcess child(Child(), {root_.path().string(), mode, Marker().string()}, Output());
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(host_testing::WaitUntil([&] { return std::filesystem::exists(Marker()); }));
        child.Stop();  // SIGTERM: the process ends where it stands
    }

    // Every stored contact as "First Last|phone|body".
    std::vector<std::string> Contacts() {
        std::vector<std::string> out;
        auto app = pim_test::LoggedOnApp();
        if (!app) return out;
        auto items = pim_test::ContactItems(app.get());
        int count = 0;
        if (items) items->get_Count(&count);
        for (int i = 1; i <= count; ++i) {
            Ref<IContact> contact;
            EXPECT_EQ(items->Item(i, contact.dispatch_out()), S_OK);
            std::u16string line = Read(contact.get(), &IContact::get_FirstName) + u" " +
                                  Read(contact.get(), &IContact::get_LastName) + u"|" +
                                  Read(contact.get(), &IContact::get_HomeTelephoneNumber) + u"|" +
                                  Read(contact.get(), &IContact::get_Body);
            out.emplace_back(line.begin(), line.end());  // ASCII only
        }
        return out;
    }
};

const std::string kAda = "Ada Lovelace|+44 20 7946 0000|+44 20 7946 0000";

TEST_F(HostContactsCrash, AContactSavedByOneProcessIsThereAfterItEnds) {
    host_testing::ChildProcess child(Child(), {root_.path().string(), "save"}, Output());
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(Contacts(), std::vector<std::string>{kAda});
}

TEST_F(HostContactsCrash, ProcessesSavingAtOnceAllGetTheirContactsIn) {
    std::vector<std::unique_ptr<host_testing::ChildProcess>> children;
    for (int i = 0; i < 4; ++i) {
        children.push_back(std::make_unique<host_testing::ChildProcess>(
            Child(), std::vector<std::string>{root_.path().string(), "save"},
            root_.path() / ("child" + std::to_string(i) + ".out")));
    }
    for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(Contacts(), std::vector<std::string>(4, kAda));
}

TEST_F(HostContactsCrash, AKillInsideAnAddLeavesNoHalfContact) {
    KillInsideSave("stop-add");
    EXPECT_EQ(Contacts(), std::vector<std::string>{kAda});
    // The store is usable at once: the killed writer's lock is gone.
    auto app = pim_test::LoggedOnApp();
    ASSERT_TRUE(app);
    EXPECT_NE(pim_test::AddContact(app.get(), u"Grace", u"", u"Hopper"), 0);
}

TEST_F(HostContactsCrash, AKillInsideAnUpdateLeavesTheContactAsItWas) {
    KillInsideSave("stop-update");
    EXPECT_EQ(Contacts(), std::vector<std::string>{kAda});
}

}  // namespace
