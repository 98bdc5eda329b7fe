// The drawing buffer's scale: full while frames fit, down after a few slow ones, up again slowly, pauses not
// counted.
#include "engine/draw_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::DrawScale;

constexpr double kFit = 1.0 / 60.0, kSlow = 0.050;

std::vector<float> listed(const DrawScale::Steps& s) {
    return {s.scale.begin(), s.scale.begin() + static_cast<long>(s.count)};
}

// Draws `n` frames `interval` apart, one after the other; the scale after each.
struct Clock {
    DrawScale& scale;
    double now = 0.0;
    std::vector<float> run(int n, double interval) {
        std::vector<float> seen;
        for (int i = 0; i < n; ++i) {
            now += interval;
            scale.drawn(now);
            seen.push_back(scale.scale());
        }
        return seen;
    }
};

TEST(DrawScale, StepsAreSharesOfTheDevicePixelRatioNeverBelowOnePixelACssPixel) {
    EXPECT_EQ(listed(DrawScale::steps_for(3.0)), (std::vector<float>{1.0f, 0.75f, 0.5f}));
    EXPECT_EQ(listed(DrawScale::steps_for(2.0)), (std::vector<float>{1.0f, 0.75f, 0.5f}));
    EXPECT_EQ(listed(DrawScale::steps_for(1.5)), (std::vector<float>{1.0f, 0.75f}));
    EXPECT_EQ(listed(DrawScale::steps_for(1.0)), (std::vector<float>{1.0f}));
    EXPECT_EQ(listed(DrawScale::steps_for(0.5)), (std::vector<float>{1.0f}));
}

TEST(DrawScale, FramesThatFitKeepFullResolutionWhateverSlowFrameComesAlone) {
    DrawScale s(DrawScale::steps_for(3.0));
    Clock c{s};
    c.run(1, kFit);
    // A scene load or a missed display frame now and then is not a step: five slow frames in a row of every
    // eight are not.
    for (int i = 0; i < 40; ++i) {
        c.run(1, 0.2);
        c.run(4, kFit * 2);
        c.run(3, kFit);
    }
    EXPECT_EQ(s.scale(), 1.0f);
    // A frame just over 16.7 ms (the display's own jitter) is not over budget.
    c.run(200, kFit * 1.2);
    EXPECT_EQ(s.scale(), 1.0f);
}

TEST(DrawScale, SlowFramesStepDownOneStepAtATimeToTheFloor) {
    DrawScale s(DrawScale::steps_for(3.0));
    Clock c{s};
    const std::vector<float> seen = c.run(14, kSlow);
    // The first frame of the run has nothing to be timed against; then six slow frames a step.
    EXPECT_EQ(seen,
              (std::vector<float>{1, 1, 1, 1, 1, 1, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.5f, 0.5f}));
    c.run(100, kSlow);
    EXPECT_EQ(s.scale(), 0.5f) << "the floor holds";
}

TEST(DrawScale, PausesAndFramesThatDrewNothingAreNotSlowFrames) {
    DrawScale s(DrawScale::steps_for(3.0));
    Clock c{s};
    // A hidden page or the idle menu: long waits between drawn frames.
    for (int i = 0; i < 20; ++i)
        c.run(1, 5.0);
    // A still picture between two moves: the loop steps without drawing, the next drawn frame starts anew.
    for (int i = 0; i < 20; ++i) {
        c.run(2, kFit);
        c.now += 0.3;
        s.skipped();
    }
    EXPECT_EQ(s.scale(), 1.0f);
    // Only consecutive frames are timed: a slow one after a skipped frame is not counted either.
    for (int i = 0; i < 20; ++i) {
        s.skipped();
        c.run(1, kSlow);
    }
    EXPECT_EQ(s.scale(), 1.0f);
}

TEST(DrawScale, BackUpOnlyAfterALongRunThatFitsAndLaterStillAfterAStepThatFailed) {
    DrawScale::Tuning t;
    t.fits_to_step_up = 10;
    DrawScale s(DrawScale::steps_for(3.0), t);
    Clock c{s};
    c.run(13, kSlow);
    ASSERT_EQ(s.scale(), 0.5f);
    // Nine fitting frames are not enough, the tenth is; then ten more for the next step.
    EXPECT_EQ(c.run(9, kFit).back(), 0.5f);
    EXPECT_EQ(c.run(1, kFit).back(), 0.75f);
    EXPECT_EQ(c.run(10, kFit).back(), 1.0f);

    // 1.0 proves too slow: down again, and 1.0 is tried again after twice the run, then four times.
    c.run(6, kSlow);
    ASSERT_EQ(s.scale(), 0.75f);
    EXPECT_EQ(c.run(19, kFit).back(), 0.75f);
    EXPECT_EQ(c.run(1, kFit).back(), 1.0f);
    c.run(6, kSlow);
    ASSERT_EQ(s.scale(), 0.75f);
    EXPECT_EQ(c.run(39, kFit).back(), 0.75f);
    EXPECT_EQ(c.run(1, kFit).back(), 1.0f);
    // Once it holds for a run, the wait is short again.
    c.run(10, kFit);
    c.run(6, kSlow);
    ASSERT_EQ(s.scale(), 0.75f);
    EXPECT_EQ(c.run(10, kFit).back(), 1.0f);
}

TEST(DrawScale, NeverChangesOnTwoFramesInARowWhateverTheTimes) {
    DrawScale::Tuning t;
    t.fits_to_step_up = 3;
    DrawScale s(DrawScale::steps_for(3.0), t);
    Clock c{s};
    // Frames alternating around the budget, in runs of every length.
    int changes = 0, since_last = 100;
    float last = s.scale();
    for (int run = 1; run < 12; ++run)
        for (int rep = 0; rep < 6; ++rep)
            for (double interval : {kSlow, kFit})
                for (float now : c.run(run, interval)) {
                    ++since_last;
                    if (now == last) continue;
                    EXPECT_GE(since_last, 3) << "a change " << since_last << " frames after the one before";
                    since_last = 0;
                    last = now;
                    ++changes;
                }
    EXPECT_GT(changes, 4) << "the scale did move";
}

TEST(DrawScale, ForcedScaleHoldsAndTheSettingReadsOnlyShares) {
    DrawScale s(DrawScale::steps_for(3.0));
    s.force(0.5f);
    Clock c{s};
    c.run(50, kFit);
    EXPECT_EQ(s.scale(), 0.5f);
    s.force(std::nullopt);
    EXPECT_EQ(s.scale(), 1.0f) << "frames while forced are not counted";

    struct Case {
        const char* text;
        bool readable;
        std::optional<float> forced;
    };
    const Case cases[] = {
        {"", true, std::nullopt},      {"auto", true, std::nullopt},  {"1", true, 1.0f},
        {"0.5", true, 0.5f},           {".75", true, 0.75f},          {"0", false, std::nullopt},
        {"1.5", false, std::nullopt},  {"-0.5", false, std::nullopt}, {" 0.5", false, std::nullopt},
        {"0.5x", false, std::nullopt}, {"nan", false, std::nullopt},  {"inf", false, std::nullopt},
        {"half", false, std::nullopt}, {"0.25", true, 0.25f},         {"0.2499", false, std::nullopt},
        {"0.0001", false, std::nullopt}, {"1e-30", false, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto got = DrawScale::parse_setting(k.text);
        ASSERT_EQ(got.has_value(), k.readable);
        if (got) {
            EXPECT_EQ(got->forced, k.forced);
        }
    }
}

} // namespace

// A lowered picture that stands still for a second is drawn once more at full scale; once, and not at full scale
// already or while the scale is forced. The next motion goes on at the lowered step.
TEST(DrawScaleStill, AStillLoweredPictureIsDrawnOnceMoreAtFullScale) {
    DrawScale s(DrawScale::steps_for(3.0));
    Clock c{s};
    c.run(10, kFit);
    EXPECT_FALSE(s.sharp_still_due(c.now + 5.0)) << "at full scale already";
    c.run(8, kSlow);
    ASSERT_LT(s.scale(), 1.0f);
    const float lowered = s.scale();
    EXPECT_FALSE(s.sharp_still_due(c.now + 0.5)) << "not yet a second";
    ASSERT_TRUE(s.sharp_still_due(c.now + 1.0));
    EXPECT_EQ(s.full_scale(), 1.0f);
    s.drawn_sharp(c.now + 1.0);
    EXPECT_FALSE(s.sharp_still_due(c.now + 9.0)) << "once";
    EXPECT_EQ(s.scale(), lowered) << "motion goes on at the lowered step";
    c.now += 1.2;
    c.run(3, kFit);
    EXPECT_TRUE(s.sharp_still_due(c.now + 1.0)) << "the next still picture is due again";
    s.force(0.5f);
    EXPECT_FALSE(s.sharp_still_due(c.now + 1.0)) << "a scale the player chose is kept";
}
