#include "device/sender_device_lookup.h"

#include <gtest/gtest.h>

#include "device/cadmouse_classifier.h"
#include "platform/sim/control/faults.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/plug_test_device.h"
#include "tests/support/test_devices.h"

namespace halvorin::testing {
namespace {

class SenderDeviceLookupTest : public MachineTest {
protected:
    static std::uint64_t plug(int depth, sim::PropertyList properties = cadMouse()) {
        return plugTestDevice(std::move(properties), depth);
    }

    // The product named by a copied dictionary, which the caller gives up.
    static std::string productOf(mac::CFDictionaryRef properties) {
        const sim::Object* product = sim::dictionaryFrom(properties)->find(std::string_view("Product"));
        return product == nullptr ? std::string("(absent)") : static_cast<const sim::String*>(product)->utf8();
    }
};

TEST_F(SenderDeviceLookupTest, FindsTheHidDeviceUpToElevenStepsAbove) {
    for (int depth : {0, 1, 2, 5, 11}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        sim::bootMachine();
        const std::uint64_t sender = plug(depth);
        const std::uint64_t hidDevice = sim::deviceChain(sender).at(static_cast<std::size_t>(depth));

        mac::CFDictionaryRef properties = copySenderDeviceProperties(sender);
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(productOf(properties), "CadMouse");
        // Owned by the caller alone.
        EXPECT_EQ(sim::dictionaryFrom(properties)->retainCount(), 1);
        mac::CFRelease(properties);

        EXPECT_EQ(sim::propertyCopies(hidDevice), 1u);
        EXPECT_EQ(sim::propertyCopies(), 1u);
        EXPECT_TRUE(isCadMouseSender(sender));
        expectNothingHeld();
    }
}

TEST_F(SenderDeviceLookupTest, OwnEntryBeingTheHidDeviceIsJudgedByItsOwnProperties) {
    const std::uint64_t sender = plug(0, {{"Manufacturer", "3Dconnexion"},
                                          {"Product", "CadMouse Pro"},
                                          {"Transport", "USB"},
                                          {"PrimaryUsagePage", 1},
                                          {"PrimaryUsage", 2}});
    mac::CFDictionaryRef properties = copySenderDeviceProperties(sender);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(productOf(properties), "CadMouse Pro");
    mac::CFRelease(properties);
    EXPECT_EQ(sim::propertyCopies(sender), 1u);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, HidDeviceTwelveStepsAboveIsNotFoundNorRead) {
    const std::uint64_t sender = plug(12);
    EXPECT_EQ(copySenderDeviceProperties(sender), nullptr);
    EXPECT_FALSE(isCadMouseSender(sender));
    EXPECT_EQ(sim::propertyCopies(), 0u);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, TopOfThePlaneBeforeAnyHidDeviceGivesNothing) {
    const std::uint64_t sender = plug(sim::DeviceSetup::kNoHidDevice);
    EXPECT_EQ(copySenderDeviceProperties(sender), nullptr);
    EXPECT_FALSE(isCadMouseSender(sender));
    EXPECT_EQ(sim::propertyCopies(), 0u);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, IdNamingNoEntryGivesNothing) {
    const std::uint64_t sender = plug(2);
    const std::uint64_t stranger = sender + 1000;
    EXPECT_EQ(copySenderDeviceProperties(stranger), nullptr);
    EXPECT_GT(sim::registryCalls(), 0u);
    EXPECT_FALSE(isCadMouseSender(stranger));
    EXPECT_EQ(sim::propertyCopies(), 0u);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, FailingCopyGivesNothingAndReleasesTheDevice) {
    const std::uint64_t sender = plug(2);
    sim::setFault(sim::Fault::propertyCopy, true);
    EXPECT_EQ(copySenderDeviceProperties(sender), nullptr);
    EXPECT_FALSE(isCadMouseSender(sender));
    EXPECT_EQ(sim::propertyCopies(), 2u);
    expectNothingHeld();

    sim::setFault(sim::Fault::propertyCopy, false);
    EXPECT_TRUE(isCadMouseSender(sender));
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, SenderZeroTouchesNoRegistry) {
    plug(2);
    const std::size_t before = sim::registryCalls();
    EXPECT_FALSE(isCadMouseSender(0));
    EXPECT_EQ(sim::registryCalls(), before);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, UnpluggedDeviceIsNoLongerACadMouse) {
    const std::uint64_t sender = plug(2);
    ASSERT_TRUE(isCadMouseSender(sender));
    ASSERT_TRUE(sim::unplugDevice(sender));
    EXPECT_FALSE(isCadMouseSender(sender));
    EXPECT_EQ(copySenderDeviceProperties(sender), nullptr);
    expectNothingHeld();
}

TEST_F(SenderDeviceLookupTest, ManyCallsOverManyDevicesHoldNothing) {
    const std::vector<std::uint64_t> senders = {
        plug(0), plug(2), plug(11), plug(12), plug(sim::DeviceSetup::kNoHidDevice),
        plug(2, {{"Manufacturer", "Logitech"}, {"Product", "MX Master 3"}, {"Transport", "USB"}}),
    };
    std::size_t accepted = 0;
    for (int round = 0; round < 20; ++round) {
        sim::setFault(sim::Fault::propertyCopy, round % 5 == 4);
        for (std::uint64_t sender : senders) {
            accepted += isCadMouseSender(sender) ? 1 : 0;
        }
        accepted += isCadMouseSender(0) ? 1 : 0;
        accepted += isCadMouseSender(senders.back() + 999) ? 1 : 0;
    }
    // Three CadMice, in the 16 rounds whose copies did not fail.
    EXPECT_EQ(accepted, 3u * 16u);
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
