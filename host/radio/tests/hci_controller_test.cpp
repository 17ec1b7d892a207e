// The radio's answers to the start-up commands, as Command Complete events.
#include <gtest/gtest.h>

#include "radio/hci_controller.h"

namespace {

using radio::Bytes;

TEST(RadioHciController, AnswersTheStartUpCommands) {
    // Values wider than a byte go low byte first: opcode 0x1005 is sent as 05 10, and the ACL size
    // 310 (0x136) comes back as 36 01.
    struct Case {
        const char* what;
        Bytes command;
        Bytes parameters;  // the return parameters of the Command Complete
    } const kCases[] = {
        {"reset", {0x03, 0x0C, 0x00}, {0x00}},
        {"local version", {0x01, 0x10, 0x00}, {0x00, 0x01, 0x5C, 0x0C, 0x01, 0x0A, 0x00, 0x5C, 0x0C}},
        {"buffer size", {0x05, 0x10, 0x00}, {0x00, 0x36, 0x01, 64, 10, 0, 8, 0}},
        {"address", {0x09, 0x10, 0x00}, {0x00, 0x56, 0x34, 0x12, 0x5B, 0x02, 0x00}},
        {"write scan enable", {0x1A, 0x0C, 0x01, 0x03}, {0x00}},
        {"read scan enable", {0x19, 0x0C, 0x00}, {0x00, 0x03}},
        {"scan enable out of range", {0x1A, 0x0C, 0x01, 0x04}, {0x12}},
        {"length byte disagrees", {0x1A, 0x0C, 0x02, 0x01}, {0x12}},
        {"unknown command", {0x34, 0x12, 0x00}, {0x01}},
    };
    // One controller serves all the rows, so their order matters: the read of scan enable expects
    // the 3 written by the row before it.
    radio::HciController controller;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto events = controller.OnCommand(c.command);
        ASSERT_EQ(events.size(), 1u);
        // The opcode is echoed even for an unknown or refused command, with only a status after
        // it. Reset gives 0E 04 01 03 0C 00.
        Bytes expected = {0x0E, static_cast<uint8_t>(3 + c.parameters.size()), 0x01, c.command[0], c.command[1]};
        expected.insert(expected.end(), c.parameters.begin(), c.parameters.end());
        EXPECT_EQ(events[0], expected);
    }
    EXPECT_TRUE(controller.OnCommand({0x03}).empty()) << "not a command packet";
}

TEST(RadioHciController, VendorRequestsGetTheirResponse) {
    radio::HciController controller;
    // GETREQ, 8 words, sequence 1, variable 0x481C, status, value.
    Bytes request = {0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x1C, 0x48, 0x00, 0x00, 1, 2, 3, 4, 5, 6};
    // The 16 bytes match the 8 words that the request declares. Its status is already zero, so
    // everything after the type must come back unchanged, value included.
    Bytes reply = controller.OnVendor(request);
    ASSERT_EQ(reply.size(), request.size());
    EXPECT_EQ(reply[0], 0x01) << "GETRESP";
    EXPECT_EQ(Bytes(reply.begin() + 2, reply.end()), Bytes(request.begin() + 2, request.end()));
}

}  // namespace
