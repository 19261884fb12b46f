// The status icons as they come out in pixels, and as PNG files.
#include <cstdlib>
#include <string>

#include "tests/icon/icon_test_support.h"

namespace halvorin::testing {
namespace {

constexpr double scale = 2.0;

class StatusIconPixels : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        inactive_ = sim::renderImage(statusIconForState(false), scale);
        active_ = sim::renderImage(statusIconForState(true), scale);
        ASSERT_NE(inactive_, nullptr);
        ASSERT_NE(active_, nullptr);
    }
    void TearDown() override {
        cairo_surface_destroy(inactive_);
        cairo_surface_destroy(active_);
        IconTest::TearDown();
    }
    cairo_surface_t* inactive_ = nullptr;
    cairo_surface_t* active_ = nullptr;
};

TEST_F(StatusIconPixels, AreSixteenByTwentyOnePointsAtTheScale) {
    for (cairo_surface_t* surface : {inactive_, active_}) {
        EXPECT_EQ(cairo_image_surface_get_width(surface), 32);
        EXPECT_EQ(cairo_image_surface_get_height(surface), 42);
    }
}

TEST_F(StatusIconPixels, StripIsClearAndDividersAreSolidInBoth) {
    for (const StatusIconProbe& probe : stripAndDividerProbes()) {
        SCOPED_TRACE(std::string(probe.where) + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
        EXPECT_EQ(alphaAt(inactive_, scale, probe.x, probe.y), probe.inactiveCovered ? 255 : 0);
        EXPECT_EQ(alphaAt(active_, scale, probe.x, probe.y), probe.activeCovered ? 255 : 0);
    }
}

TEST_F(StatusIconPixels, OnlyTheActiveIconHasTheRightButtonFilled) {
    for (const StatusIconProbe& probe : kStatusIconProbes) {
        SCOPED_TRACE(probe.where);
        EXPECT_EQ(alphaAt(inactive_, scale, probe.x, probe.y), probe.inactiveCovered ? 255 : 0);
        EXPECT_EQ(alphaAt(active_, scale, probe.x, probe.y), probe.activeCovered ? 255 : 0);
    }
}

class StatusIconFiles : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        std::string pattern = ::testing::TempDir() + "status-icons-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        std::remove((directory_ + "/status-icon-inactive.png").c_str());
        std::remove((directory_ + "/status-icon-active.png").c_str());
        std::remove(directory_.c_str());
        IconTest::TearDown();
    }
    std::string directory_;
};

TEST_F(StatusIconFiles, WritePNGsThatDecodeToTheRenderedSize) {
    for (double pixelsPerPoint : {2.0, 8.0}) {
        for (bool tapActive : {false, true}) {
            SCOPED_TRACE(std::to_string(pixelsPerPoint) + (tapActive ? " active" : " inactive"));
            const std::string path =
                directory_ + (tapActive ? "/status-icon-active.png" : "/status-icon-inactive.png");
            std::string error;
            ASSERT_TRUE(sim::writeImagePNG(statusIconForState(tapActive), path, pixelsPerPoint, &error))
                << error;
            cairo_surface_t* decoded = cairo_image_surface_create_from_png(path.c_str());
            ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
            EXPECT_EQ(cairo_image_surface_get_width(decoded), 16 * pixelsPerPoint);
            EXPECT_EQ(cairo_image_surface_get_height(decoded), 21 * pixelsPerPoint);
            // The file holds the picture, transparency included.
            for (const StatusIconProbe& probe : kStatusIconProbes) {
                const bool covered = tapActive ? probe.activeCovered : probe.inactiveCovered;
                EXPECT_EQ(alphaAt(decoded, pixelsPerPoint, probe.x, probe.y), covered ? 255 : 0) << probe.where;
            }
            cairo_surface_destroy(decoded);
        }
    }
}

TEST_F(StatusIconFiles, WritingReportsWhereAndWhatWentWrong) {
    mac::NSImageRef icon = statusIconForState(false);
    const std::string missing = directory_ + "/no-such-directory/icon.png";
    struct Case {
        mac::NSImageRef image;
        std::string path;
        double scale;
        const char* says;
    };
    const Case cases[] = {
        {icon, missing, 2.0, "cannot write"},
        {icon, directory_ + "/icon.png", 0.0, "scale"},
        {icon, directory_ + "/icon.png", -1.0, "scale"},
        {nullptr, directory_ + "/icon.png", 2.0, "no image"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::writeImagePNG(c.image, c.path, c.scale, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace halvorin::testing
