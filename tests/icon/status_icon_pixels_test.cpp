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
    for (cairo_surface_t* surface : {inactive_, active_}) {
        // Every pixel wholly inside the strip (x 7.3 to 8.7, y 14 to 17.7).
        for (double x = 7.5; x < 8.5; x += 0.5) {
            for (double y = 14.0; y < 17.5; y += 0.5) {
                EXPECT_EQ(alphaAt(surface, scale, x, y), 0) << "at " << x << "," << y;
            }
        }
        for (double y = 14.5; y < 18.0; y += 0.5) {
            EXPECT_EQ(alphaAt(surface, scale, 6.3, y), 255) << "left divider at y " << y;
            EXPECT_EQ(alphaAt(surface, scale, 9.6, y), 255) << "right divider at y " << y;
        }
    }
}

TEST_F(StatusIconPixels, OnlyTheActiveIconHasTheRightButtonFilled) {
    struct Probe {
        const char* where;
        double x, y;
        bool inactiveCovered, activeCovered;
    };
    const Probe probes[] = {
        {"right button", 11.8, 16.0, false, true},
        {"right button near its corner", 12.2, 16.7, false, true},
        {"left button", 4.2, 16.0, false, false},
        {"palm", 8.0, 8.0, false, false},
        {"outline at the left side", 1.6, 8.0, true, true},
        {"outline at the bottom", 8.0, 1.0, true, true},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        const int inactive = alphaAt(inactive_, scale, probe.x, probe.y);
        const int active = alphaAt(active_, scale, probe.x, probe.y);
        EXPECT_EQ(inactive, probe.inactiveCovered ? 255 : 0);
        EXPECT_EQ(active, probe.activeCovered ? 255 : 0);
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
            EXPECT_EQ(alphaAt(decoded, pixelsPerPoint, 11.8, 16.0), tapActive ? 255 : 0);
            EXPECT_EQ(alphaAt(decoded, pixelsPerPoint, 8.0, 15.0), 0);
            EXPECT_EQ(alphaAt(decoded, pixelsPerPoint, 6.3, 16.0), 255);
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
