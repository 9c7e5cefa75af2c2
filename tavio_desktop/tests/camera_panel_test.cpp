// The camera panel's rows: the phone list and picture-in-picture source, and PhoneControls with
// its options filtered by the phone's capabilities, value texts, the shutter's log scale and the
// one-key patch each row sends.
#include <gtest/gtest.h>

#include <cmath>

#include "test_strings.h"
#include "rows/camera_panel.h"
#include "rows/phone_controls.h"
#include "panel_rows_support.h"

using lumacast::DeviceCaps;
using lumacast::LensFacing;
using lumacast::LensInfo;
using lumacast::LensKind;
using lumacast::NumRange;
using lumacast::VideoCodec;
using lumacast::VideoResolution;
using tavio::app::CameraPanelInput;
using tavio::app::PanelOption;
using tavio::app::PanelPhone;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::RowKind;
using tavio::app::SliderRange;
using testsupport::hasRow;
using testsupport::labelsOf;
using testsupport::rowOf;
using testsupport::sectionTitles;
using testsupport::valuesOf;

namespace {

using testsupport::kEnglish;
using testsupport::kTurkish;


// English rows for the given capabilities. Leaving the settings out gives the defaults, in which
// the focus, exposure and white balance modes are automatic.
std::vector<PanelSection> controls(const DeviceCaps& caps, const lumacast::CameraSettings& settings = {}) {
  return tavio::app::phoneControlsSections(kEnglish, caps, settings);
}

// A lens without a label is the usual case here: its name then has to be built from facing and
// kind.
LensInfo lens(std::string id, LensFacing facing, LensKind kind, std::optional<std::string> label = std::nullopt) {
  return {std::move(id), facing, kind, std::move(label)};
}

// The phone's own label wins over everything. Otherwise "Front" is used for front lenses and
// "Back" for the rest, external ones included, and any kind but main is added after a dot. Only
// the facing is translated: a Turkish front tele lens reads "Ön · tele".
TEST(PhoneControlsTest, LensLabels) {
  struct Case {
    LensInfo lens;
    // Held by reference, so the strings named in the table must outlive it; both are constants
    // defined outside the test.
    const lumacast::TavioStrings& strings;
    QString expected;
  };
  const Case cases[] = {
      {lens("0", LensFacing::back, LensKind::ultraWide, "Wide 0.5×"), kEnglish, "Wide 0.5×"},
      {lens("1", LensFacing::front, LensKind::main), kEnglish, "Front"},
      {lens("2", LensFacing::back, LensKind::main), kEnglish, "Back"},
      {lens("3", LensFacing::back, LensKind::ultraWide), kEnglish, "Back \u00b7 ultraWide"},
      {lens("4", LensFacing::external, LensKind::tele), kEnglish, "Back \u00b7 tele"},
      {lens("5", LensFacing::front, LensKind::other), kEnglish, "Front \u00b7 other"},
      {lens("6", LensFacing::back, LensKind::main), kTurkish, "Arka"},
      {lens("7", LensFacing::front, LensKind::tele), kTurkish, "Ön \u00b7 tele"},
  };
  for (const Case& c : cases) EXPECT_EQ(tavio::app::lensLabel(c.strings, c.lens), c.expected) << c.lens.id;
}

TEST(PhoneControlsTest, LensRowOnlyWhenThePhoneListsLensesShowingTheFirstWhenNoneIsSet) {
  EXPECT_FALSE(hasRow(controls({}), "lensId"));
  DeviceCaps caps;
  caps.lenses = {lens("wide", LensFacing::back, LensKind::main), lens("uw", LensFacing::back, LensKind::ultraWide),
                 lens("selfie", LensFacing::front, LensKind::main)};
  // Copied, not bound by reference: the sections it comes from are a temporary that ends with this
  // statement.
  const PanelRow row = rowOf(controls(caps), "lensId");
  EXPECT_EQ(row.kind, RowKind::Dropdown);
  EXPECT_EQ(row.title, "Lens");
  EXPECT_EQ(labelsOf(row), (QStringList{"Back", "Back \u00b7 ultraWide", "Front"}));
  EXPECT_EQ(valuesOf(row), (QVariantList{"wide", "uw", "selfie"}));
  // With no lens set, the row takes the id of the first lens listed, "wide", so that the drop-down
  // still has a selection.
  EXPECT_EQ(row.value, "wide");
  lumacast::CameraSettings settings;
  settings.lensId = "selfie";
  EXPECT_EQ(rowOf(controls(caps, settings), "lensId").value, "selfie");
}

TEST(PhoneControlsTest, ResolutionsUpToThePhonesMaximumByPixelCount) {
  using R = VideoResolution;
  // Choices run upwards from 360p and stop at the maximum, which is itself included: a maximum of
  // p480 gives p360 and p480.
  struct Case {
    R maximum;
    std::vector<R> choices;
  };
  const Case cases[] = {
      {R::p360, {R::p360}},
      {R::p480, {R::p360, R::p480}},
      {R::p1080, {R::p360, R::p480, R::p720, R::p1080}},
      {R::p2160, {R::p360, R::p480, R::p720, R::p1080, R::p1440, R::p2160}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tavio::app::resolutionChoices(c.maximum), c.choices) << static_cast<int>(c.maximum);

  // The shown resolution is the lower of the two. A setting of p2160 on a p1080 phone shows p1080,
  // while p720 on the same phone stays p720. Without this the row's value could be one that is not
  // among its options.
  struct Shown {
    R set;
    R maximum;
    R shown;
  };
  const Shown shown[] = {
      {R::p2160, R::p1080, R::p1080},
      {R::p720, R::p1080, R::p720},
      {R::p1080, R::p1080, R::p1080},
      {R::p480, R::p360, R::p360},
  };
  for (const Shown& s : shown) EXPECT_EQ(tavio::app::shownResolution(s.set, s.maximum), s.shown);

  // A 1080p phone whose settings report 4K.
  DeviceCaps caps;
  caps.maxResolution = R::p1080;
  lumacast::CameraSettings settings;
  settings.resolution = R::p2160;
  const PanelRow row = rowOf(controls(caps, settings), "resolution");
  EXPECT_EQ(row.title, "Resolution");
  EXPECT_EQ(labelsOf(row), (QStringList{"360p", "480p", "720p", "1080p"}));
  EXPECT_EQ(valuesOf(row), (QVariantList{"p360", "p480", "p720", "p1080"}));
  EXPECT_EQ(row.value, "p1080");
  // The settings still ask for p2160, which now fits. Skipping the four labels checked above
  // leaves the two that the higher maximum adds.
  caps.maxResolution = R::p2160;
  EXPECT_EQ(labelsOf(rowOf(controls(caps, settings), "resolution")).mid(4), (QStringList{"2K", "4K"}));
}

// The choices are 15, 24, 30 and 60 with those above the maximum taken out. A maximum of 29 drops
// 30 and 60, 120 adds nothing, and 10 leaves an empty list.
TEST(PhoneControlsTest, FrameRatesNotAboveThePhonesMaximum) {
  struct Case {
    int maximum;
    std::vector<int> choices;
  };
  const Case cases[] = {{29, {15, 24}}, {30, {15, 24, 30}}, {60, {15, 24, 30, 60}}, {120, {15, 24, 30, 60}}, {10, {}}};
  for (const Case& c : cases) EXPECT_EQ(tavio::app::frameRateChoices(c.maximum), c.choices) << c.maximum;

  DeviceCaps caps;
  caps.maxFps = 29;
  // Unlike the resolution, a frame rate above the maximum is not lowered for display. The value
  // stays 30 while the options are 15 and 24, so it matches none of them.
  const PanelRow row = rowOf(controls(caps), "fps");  // the default 30 fps is not offered
  EXPECT_EQ(row.title, "Frame rate");
  EXPECT_EQ(labelsOf(row), (QStringList{"15", "24"}));
  EXPECT_EQ(row.value, 30);
  EXPECT_FALSE(valuesOf(row).contains(row.value));
}

// A codec keeps the place where it first occurs and later repeats are dropped, so the drop-down
// has no two entries with the same value.
TEST(PhoneControlsTest, CodecsInThePhonesOrderEachOnce) {
  DeviceCaps caps;
  // "codecs": ["vp8", "hevc", "x-unknown", "h264"] reads as vp8, hevc, h264, h264.
  caps.codecs = {VideoCodec::vp8, VideoCodec::hevc, VideoCodec::h264, VideoCodec::h264};
  EXPECT_EQ(tavio::app::codecChoices(caps),
            (std::vector<VideoCodec>{VideoCodec::vp8, VideoCodec::hevc, VideoCodec::h264}));
  lumacast::CameraSettings settings;
  settings.codec = VideoCodec::hevc;
  const PanelRow row = rowOf(controls(caps, settings), "codec");
  EXPECT_EQ(row.title, "Codec");
  EXPECT_EQ(labelsOf(row), (QStringList{"VP8", "HEVC (H.265)", "H.264"}));
  EXPECT_EQ(valuesOf(row), (QVariantList{"vp8", "hevc", "h264"}));
  EXPECT_EQ(row.value, "hevc");
  // Capabilities left at their defaults still give one entry, so the codec row is not empty.
  EXPECT_EQ(labelsOf(rowOf(controls({}), "codec")), (QStringList{"H.264"}));
}

// Default capabilities leave out the lens row, so the section starts with the resolution. The ids
// are compared as one list, which makes a moved row fail as well as a missing one.
TEST(PhoneControlsTest, PhoneCameraSectionRowsInOrder) {
  lumacast::CameraSettings settings;
  settings.profile = lumacast::StreamProfile::quality;
  settings.landscape = false;
  settings.torch = true;
  const auto sections = controls({}, settings);
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.front().title, "Phone camera");
  QStringList ids;
  for (const PanelRow& row : sections.front().rows) ids << row.id;
  EXPECT_EQ(ids, (QStringList{"resolution", "fps", "codec", "profile", "landscape", "torch", "dimScreen"}));

  const PanelRow& profile = rowOf(sections, "profile");
  EXPECT_EQ(profile.title, "Stream profile");
  EXPECT_EQ(labelsOf(profile), (QStringList{"Low latency", "Balanced", "Best quality"}));
  EXPECT_EQ(valuesOf(profile), (QVariantList{"lowLatency", "balanced", "quality"}));
  EXPECT_EQ(profile.value, "quality");

  const PanelRow& orientation = rowOf(sections, "landscape");
  EXPECT_EQ(orientation.kind, RowKind::Choice);
  EXPECT_EQ(orientation.title, "Orientation");
  EXPECT_EQ(labelsOf(orientation), (QStringList{"Landscape", "Portrait"}));
  // The two choices are booleans and not names: Landscape carries true and Portrait false, the
  // form in which the setting itself is kept.
  EXPECT_EQ(valuesOf(orientation), (QVariantList{true, false}));
  EXPECT_EQ(orientation.value, false);

  struct Switch {
    const char* id;
    QString title;
    bool value;
  };
  // One switch is on and the other off, so rows reading each other's setting would be noticed.
  for (const Switch& s : {Switch{"torch", "Torch", true}, Switch{"dimScreen", "Dim screen", false}}) {
    const PanelRow& row = rowOf(sections, s.id);
    EXPECT_EQ(row.kind, RowKind::Switch) << s.id;
    EXPECT_EQ(row.title, s.title);
    EXPECT_EQ(row.value, s.value) << s.id;
  }
}

// The bottom of the slider is the phone's minimum. Its top is the phone's maximum, lowered to 10
// if it is above that, then raised to the minimum plus 0.1 if it is below that, so the slider has
// some length even when the phone reports a single value.
TEST(PhoneControlsTest, ZoomSliderOnlyWithARangeItsTopKeptWithinMinPlusATenthAndTen) {
  EXPECT_FALSE(hasRow(controls({}), "zoom"));
  struct Case {
    NumRange zoom;
    SliderRange slider;
  };
  // Worked through: 1 to 1 gets 1.1 as its top, 0.5 to 15 is cut to 10, and 2 to 2.05 is widened
  // to 2.1. For 12 to 20 the limit of 10 would lie below the bottom, so the minimum plus a tenth
  // wins and gives 12.1.
  const Case cases[] = {
      {{1, 1}, {1, 1.1}}, {{0.5, 15}, {0.5, 10}}, {{1, 5}, {1, 5}}, {{2, 2.05}, {2, 2.1}}, {{12, 20}, {12, 12.1}},
  };
  for (const Case& c : cases) {
    const SliderRange range = tavio::app::zoomSliderRange(c.zoom);
    // Compared with a tolerance of a few last digits, since a sum such as 2 + 0.1 is rounded in
    // binary.
    EXPECT_DOUBLE_EQ(range.from, c.slider.from) << c.zoom.min << ".." << c.zoom.max;
    EXPECT_DOUBLE_EQ(range.to, c.slider.to) << c.zoom.min << ".." << c.zoom.max;
  }

  DeviceCaps caps;
  caps.zoom = NumRange{0.5, 15};
  lumacast::CameraSettings settings;
  // Only the text is rounded, to one decimal. The row's value keeps 2.46, so showing the slider
  // does not change the setting.
  settings.zoom = 2.46;
  const auto sections = controls(caps, settings);
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(sections[1].title, "");  // no header
  ASSERT_EQ(sections[1].rows.size(), 1u);
  const PanelRow& row = sections[1].rows.front();
  EXPECT_EQ(row.kind, RowKind::Slider);
  EXPECT_EQ(row.id, "zoom");
  EXPECT_EQ(row.title, "Zoom");
  EXPECT_EQ(row.from, 0.5);
  EXPECT_EQ(row.to, 10);
  EXPECT_EQ(row.value, 2.46);
  EXPECT_EQ(row.valueText, "2.5\u00d7");
}

// Auto is offered in all cases; Locked and Manual are added by one capability each, in that order.
TEST(PhoneControlsTest, FocusModesFollowTheCapabilities) {
  struct Case {
    bool lock;
    bool manual;
    QStringList labels;
  };
  const Case cases[] = {
      {false, false, {"Auto"}},
      {true, false, {"Auto", "Locked"}},
      {false, true, {"Auto", "Manual"}},
      {true, true, {"Auto", "Locked", "Manual"}},
  };
  // The settings ask for manual focus in each case, also where the phone offers none. The mode row
  // then still reads "manual", though no option carries it, and only the distance slider is held
  // back.
  lumacast::CameraSettings manual;
  manual.focusMode = lumacast::FocusMode::manual;
  for (const Case& c : cases) {
    DeviceCaps caps;
    caps.focusLock = c.lock;
    caps.manualFocus = c.manual;
    const auto sections = controls(caps, manual);
    const PanelRow& mode = rowOf(sections, "focusMode");
    EXPECT_EQ(mode.kind, RowKind::Choice);
    EXPECT_EQ(mode.title, "Focus");
    EXPECT_EQ(labelsOf(mode), c.labels);
    EXPECT_EQ(mode.value, "manual");
    // The distance slider needs a phone that offers manual focus.
    EXPECT_EQ(hasRow(sections, "focusDistance"), c.manual) << c.labels.join(',').toStdString();
  }
  DeviceCaps caps;
  caps.manualFocus = true;
  EXPECT_EQ(valuesOf(rowOf(controls(caps), "focusMode")), (QVariantList{"auto", "manual"}));
  EXPECT_FALSE(hasRow(controls(caps), "focusDistance"));  // mode auto

  // Settings that name no distance put the slider at 0.5, halfway between its ends of 0 and 1.
  const PanelRow distance = rowOf(controls(caps, manual), "focusDistance");
  EXPECT_EQ(distance.title, "Manual");
  EXPECT_EQ(distance.from, 0);
  EXPECT_EQ(distance.to, 1);
  EXPECT_EQ(distance.value, 0.5);
  EXPECT_EQ(distance.valueText, "0.50");
  // 0.125 has an exact binary form, so this is a true tie between two decimals: it has to go up to
  // 0.13, where rounding to even would give 0.12.
  manual.focusDistance = 0.125;
  EXPECT_EQ(rowOf(controls(caps, manual), "focusDistance").valueText, "0.13");

  EXPECT_FALSE(hasRow(controls({}), "tapToFocus"));
  // The hint depends on this capability alone and shows in automatic mode too. It is plain text
  // with no value to send.
  caps.focusPoint = true;
  const PanelRow hint = rowOf(controls(caps), "tapToFocus");
  EXPECT_EQ(hint.kind, RowKind::Text);
  EXPECT_EQ(hint.title, "Click the preview to focus");
  EXPECT_EQ(hint.icon, "focus");
}

// Manual exposure is offered as soon as the phone can set either the ISO or the shutter time, so
// the third and fourth cases each reach it by a different way.
TEST(PhoneControlsTest, ExposureModesAndSliders) {
  struct Case {
    bool lock;
    std::optional<NumRange> iso;
    bool shutter;
    QStringList labels;
  };
  const Case cases[] = {
      {false, std::nullopt, false, {"Auto"}},
      {true, std::nullopt, false, {"Auto", "Locked"}},
      {false, NumRange{50, 3200}, false, {"Auto", "Manual"}},
      {true, std::nullopt, true, {"Auto", "Locked", "Manual"}},
  };
  lumacast::CameraSettings manual;
  manual.exposureMode = lumacast::ExposureMode::manual;
  for (const Case& c : cases) {
    DeviceCaps caps;
    caps.exposureLock = c.lock;
    caps.iso = c.iso;
    caps.shutter = c.shutter;
    const auto sections = controls(caps, manual);
    EXPECT_EQ(labelsOf(rowOf(sections, "exposureMode")), c.labels);
    EXPECT_EQ(rowOf(sections, "exposureMode").title, "Exposure");
    // Each slider needs its own capability as well as manual mode: the case with an ISO range but
    // no shutter offers Manual and shows only the ISO slider.
    EXPECT_EQ(hasRow(sections, "iso"), c.iso.has_value());
    EXPECT_EQ(hasRow(sections, "shutter"), c.shutter);
    EXPECT_FALSE(hasRow(controls(caps), "iso"));  // mode auto
    EXPECT_FALSE(hasRow(controls(caps), "shutter"));
    // None of these cases reports a bias range, and without one there is no slider, whatever the
    // mode.
    EXPECT_FALSE(hasRow(sections, "exposureBias"));
  }

  DeviceCaps caps;
  caps.exposureBias = NumRange{-2, 2};
  caps.iso = NumRange{50, 3200};
  caps.shutter = true;
  const auto sections = controls(caps, manual);
  const PanelRow& bias = rowOf(sections, "exposureBias");
  EXPECT_EQ(bias.title, "EV");
  EXPECT_EQ(bias.from, -2);
  EXPECT_EQ(bias.to, 2);
  EXPECT_EQ(bias.valueText, "+0.0");
  EXPECT_TRUE(hasRow(controls(caps), "exposureBias"));  // in any mode
  const PanelRow& iso = rowOf(sections, "iso");
  EXPECT_EQ(iso.title, "ISO");
  EXPECT_EQ(iso.value, 50);  // the range's minimum while none is set
  EXPECT_EQ(iso.valueText, "50");
  const PanelRow& shutter = rowOf(sections, "shutter");
  EXPECT_EQ(shutter.title, "Shutter");
  // The slider works on the base-2 logarithm of the time, so equal steps are equal factors of
  // light. With no time set it stands at 1/60 s, about -5.91, and the text turns that position
  // back into "1/60".
  EXPECT_DOUBLE_EQ(shutter.value.toDouble(), std::log2(1.0 / 60));
  EXPECT_EQ(shutter.valueText, "1/60");

  // All three texts are rounded: -0.66 to "-0.7", the tie 812.5 up to "813", and the shutter to a
  // whole number under the 1 after its trip through the logarithm.
  manual.exposureBias = -0.66;
  manual.iso = 812.5;
  manual.shutterSeconds = 1.0 / 250;
  const auto set = controls(caps, manual);
  EXPECT_EQ(rowOf(set, "exposureBias").valueText, "-0.7");
  EXPECT_EQ(rowOf(set, "iso").valueText, "813");
  EXPECT_EQ(rowOf(set, "shutter").valueText, "1/250");
}

TEST(PhoneControlsTest, ValueTexts) {
  struct Case {
    QString text;
    QString expected;
  };
  // shutterText takes a slider position and not seconds: -2 stands for 2 to the power -2, hence
  // "1/4". A bias always carries a sign in these texts, and negative zero must read "+0.0", where
  // plain signed formatting would write "-0.0".
  const Case cases[] = {
      {tavio::app::zoomText(1), "1.0\u00d7"},
      {tavio::app::zoomText(10), "10.0\u00d7"},
      {tavio::app::focusDistanceText(0.5), "0.50"},
      {tavio::app::exposureBiasText(0), "+0.0"},
      {tavio::app::exposureBiasText(-0.0), "+0.0"},
      {tavio::app::exposureBiasText(1.5), "+1.5"},
      {tavio::app::exposureBiasText(-2), "-2.0"},
      {tavio::app::isoText(99.5), "100"},
      {tavio::app::kelvinText(5500), "5500 K"},
      {tavio::app::kelvinText(2800.4), "2800 K"},
      {tavio::app::shutterText(std::log2(1.0 / 8000)), "1/8000"},
      {tavio::app::shutterText(-2), "1/4"},
      {tavio::app::shutterText(std::log2(1.0 / 1000)), "1/1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(PhoneControlsTest, ShutterScaleBothWays) {
  // The scale runs from about -12.97 for 1/8000 s up to -2 for 1/4 s, so further right means a
  // longer exposure.
  const SliderRange range = tavio::app::shutterScaleRange();
  EXPECT_DOUBLE_EQ(range.from, std::log2(1.0 / 8000));
  EXPECT_EQ(range.to, -2);
  // The left end sends exactly 1/8000 s, the right end 1/4 s; beyond them the ends hold.
  EXPECT_EQ(tavio::app::shutterSecondsAt(range.from), 0.000125);
  // Compared exactly. Raising two to the power of a logarithm can miss the original by a last
  // digit, which would then show up in the patch sent for an end of the slider.
  EXPECT_EQ(tavio::app::shutterSecondsAt(range.to), 0.25);
  EXPECT_EQ(tavio::app::shutterSecondsAt(-20), 0.000125);
  EXPECT_EQ(tavio::app::shutterSecondsAt(3), 0.25);
  // Seconds to position and back must give the same time, within the rounding of the two steps.
  // The list includes both ends, where the limits must not shift the value.
  for (double seconds : {1.0 / 8000, 1.0 / 1000, 1.0 / 60, 1.0 / 30, 0.25}) {
    EXPECT_DOUBLE_EQ(tavio::app::shutterSecondsAt(tavio::app::shutterScaleValue(seconds)), seconds) << seconds;
  }
  EXPECT_DOUBLE_EQ(tavio::app::shutterScaleValue(1.0 / 8), -3);
  // No time, or one that has no logarithm, starts the slider at 1/60 s.
  for (std::optional<double> none : {std::optional<double>(), std::optional(0.0), std::optional(-1.0)}) {
    // The logarithm of 0 is minus infinity and that of -1 is not a number; neither could place a
    // slider, so both are treated like a missing time.
    EXPECT_DOUBLE_EQ(tavio::app::shutterScaleValue(none), std::log2(1.0 / 60));
  }
}

// The section is left out altogether when the phone has neither ability, since Auto would be its
// only choice.
TEST(PhoneControlsTest, WhiteBalanceOnlyWithALockOrAKelvinRange) {
  // Uses default settings, so the titles show which sections exist without any manual mode being
  // on.
  const auto titles = [](const DeviceCaps& caps) { return sectionTitles(controls(caps)); };
  EXPECT_EQ(titles({}), (QStringList{"Phone camera", "Focus", "Exposure"}));

  struct Case {
    bool lock;
    std::optional<NumRange> kelvin;
    QStringList labels;
  };
  const Case cases[] = {
      {true, std::nullopt, {"Auto", "Locked"}},
      {false, NumRange{2500, 9000}, {"Auto", "Manual"}},
      {true, NumRange{2500, 9000}, {"Auto", "Locked", "Manual"}},
  };
  lumacast::CameraSettings manual;
  manual.whiteBalanceMode = lumacast::WhiteBalanceMode::manual;
  for (const Case& c : cases) {
    DeviceCaps caps;
    caps.whiteBalanceLock = c.lock;
    caps.whiteBalanceKelvin = c.kelvin;
    // The section is there in automatic mode too, and it comes after all the others.
    EXPECT_EQ(titles(caps).last(), "White balance");
    const auto sections = controls(caps, manual);
    const PanelRow& mode = rowOf(sections, "whiteBalanceMode");
    EXPECT_EQ(mode.title, "White balance");
    EXPECT_EQ(labelsOf(mode), c.labels);
    // The mode is manual in all cases, but a lock alone gives no range for a slider, so the first
    // case has none.
    EXPECT_EQ(hasRow(sections, "kelvin"), c.kelvin.has_value());
  }

  DeviceCaps caps;
  caps.whiteBalanceKelvin = NumRange{2500, 9000};
  EXPECT_FALSE(hasRow(controls(caps), "kelvin"));  // mode auto
  // With no temperature set the slider starts at 5500, inside the phone's range of 2500 to 9000.
  const PanelRow kelvin = rowOf(controls(caps, manual), "kelvin");
  EXPECT_EQ(kelvin.title, "K");
  EXPECT_EQ(kelvin.from, 2500);
  EXPECT_EQ(kelvin.to, 9000);
  EXPECT_EQ(kelvin.value, 5500);
  EXPECT_EQ(kelvin.valueText, "5500 K");
}

TEST(PhoneControlsTest, EveryRowSendsItsOneKeyPatch) {
  struct Case {
    const char* id;
    // A QVariant, so the type counts as well as the value. A frame rate may be 24 or 60.0 but not
    // the text "30", and a switch takes true but not 1.
    QVariant value;
    const char* patch;  // JSON, or nullptr for none
  };
  // The row id is the key sent, with one exception: the shutter row sends shutterSeconds, turning
  // its position into a time, so -2 becomes 0.25. The key is no row id itself, which is why
  // shutterSeconds is among the refused ones. A frame rate must also be one of the fixed choices,
  // so 25 is refused.
  const Case cases[] = {
      {"lensId", "uw", R"({"lensId":"uw"})"},
      {"resolution", "p1080", R"({"resolution":"p1080"})"},
      {"fps", 24, R"({"fps":24})"},
      {"fps", 60.0, R"({"fps":60})"},
      {"codec", "hevc", R"({"codec":"hevc"})"},
      {"profile", "lowLatency", R"({"profile":"lowLatency"})"},
      {"landscape", false, R"({"landscape":false})"},
      {"torch", true, R"({"torch":true})"},
      {"dimScreen", true, R"({"dimScreen":true})"},
      {"zoom", 2.5, R"({"zoom":2.5})"},
      {"focusMode", "locked", R"({"focusMode":"locked"})"},
      {"focusDistance", 0.25, R"({"focusDistance":0.25})"},
      {"exposureMode", "manual", R"({"exposureMode":"manual"})"},
      {"exposureBias", -1.5, R"({"exposureBias":-1.5})"},
      {"iso", 400, R"({"iso":400.0})"},
      {"shutter", -2, R"({"shutterSeconds":0.25})"},
      {"shutter", std::log2(1.0 / 8000), R"({"shutterSeconds":0.000125})"},
      {"whiteBalanceMode", "auto", R"({"whiteBalanceMode":"auto"})"},
      {"kelvin", 4000.5, R"({"kelvin":4000.5})"},
      // Values that fit no row send nothing.
      {"resolution", "1080p", nullptr},  // a label, not a wire name
      {"codec", "av1", nullptr},
      {"focusMode", "auto_", nullptr},
      {"fps", 25, nullptr},
      {"fps", "30", nullptr},
      {"zoom", "2", nullptr},
      {"zoom", std::nan(""), nullptr},
      {"torch", 1, nullptr},
      {"lensId", "", nullptr},
      {"shutterSeconds", 0.01, nullptr},
      {"micMuted", true, nullptr},
      {"tapToFocus", QVariant(), nullptr},
  };
  for (const Case& c : cases) {
    const auto patch = tavio::app::phoneControlPatch(QString::fromLatin1(c.id), c.value);
    // A refused value gives no patch at all, not an empty one, so a caller can tell that there is
    // nothing to send.
    if (!c.patch) {
      EXPECT_FALSE(patch) << c.id << " " << c.value.toString().toStdString();
      continue;
    }
    ASSERT_TRUE(patch) << c.id;
    // The JSON library compares numbers by value across integer and floating types, so this checks
    // the amount sent and not whether it is written 400 or 400.0.
    EXPECT_EQ(*patch, nlohmann::ordered_json::parse(c.patch)) << c.id << ": " << patch->dump();
    // Every patch reads back into the settings record.
    EXPECT_NO_THROW(lumacast::CameraSettings{}.merge(*patch)) << c.id;
  }
}

// The camera panel around PhoneControls.

PanelPhone phone(int slot, const char* name, bool active = false) {
  // A phone that can serve as second camera: its renderer is ready and it has a texture. Tests
  // take one of these away to see it left out.
  PanelPhone p;
  p.slot = slot;
  p.name = QString::fromUtf8(name);
  p.active = active;
  p.rendererReady = true;
  // Slots 0, 1 and 2 get textures 7, 8 and 9, so a slot passed where a texture belongs, or the
  // reverse, does not match by chance.
  p.textureId = 7 + slot;
  return p;
}

// The empty list still gets a row that says so, in the current language, so the section is not
// left blank.
TEST(CameraPanelTest, WithoutPhonesOnlyTheDevicesSectionSaysSo) {
  const auto sections = tavio::app::cameraPanelSections(kEnglish, {});
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].title, "Devices");
  ASSERT_EQ(sections[0].rows.size(), 1u);
  EXPECT_EQ(sections[0].rows[0].kind, RowKind::Text);
  EXPECT_EQ(sections[0].rows[0].title, "No phone connected");
  EXPECT_EQ(tavio::app::cameraPanelSections(kTurkish, {})[0].rows[0].title, "Bağlı telefon yok");
}

TEST(CameraPanelTest, PhoneRowsWithLinkRoundTripActiveMarkIconAndDisconnectButton) {
  struct Case {
    lumacast::LinkTransport transport;
    // Empty until a round trip has been measured; the text then has a dash in place of the number.
    std::optional<double> roundTripMs;
    bool active;
    const lumacast::TavioStrings& strings;
    QString expected;
  };
  // The parts are the link, the time and, for the active phone only, the mark. Times are rounded
  // to whole milliseconds: 42.4 reads 42 and 7.5 reads 8.
  const Case cases[] = {
      {lumacast::LinkTransport::wifi, 42.4, true, kEnglish, "Wi\u2011Fi \u00b7 42 ms \u00b7 Active source"},
      {lumacast::LinkTransport::usb, 7.5, false, kEnglish, "USB \u00b7 8 ms"},
      {lumacast::LinkTransport::hotspot, std::nullopt, false, kEnglish, "Hotspot \u00b7 \u2013 ms"},
      {lumacast::LinkTransport::unknown, std::nullopt, true, kEnglish, "Unknown \u00b7 \u2013 ms \u00b7 Active source"},
      {lumacast::LinkTransport::usb, 12, true, kTurkish, "USB kablosu \u00b7 12 ms \u00b7 Etkin kaynak"},
  };
  for (const Case& c : cases) {
    PanelPhone p = phone(0, "Pixel", c.active);
    p.transport = c.transport;
    p.roundTripMs = c.roundTripMs;
    EXPECT_EQ(tavio::app::phoneRowSubtitle(c.strings, p), c.expected);
  }

  CameraPanelInput input;
  // The slots are 0 and 2 on purpose: the second phone has index 1 in the list, so ids built from
  // the position instead of the slot would fail the checks below.
  input.phones = {phone(0, "Pixel", true), phone(2, "iPhone")};
  // Only this phone's platform is set. The first keeps the default, which gives it the Android
  // icon.
  input.phones[1].platform = lumacast::SenderPlatform::ios;
  const auto sections = tavio::app::cameraPanelSections(kEnglish, input);
  ASSERT_EQ(sections[0].rows.size(), 2u);
  const PanelRow& iphone = sections[0].rows[1];
  EXPECT_EQ(iphone.kind, RowKind::ActionButton);
  EXPECT_EQ(iphone.title, "iPhone");
  EXPECT_EQ(iphone.subtitle, "Unknown \u00b7 \u2013 ms");
  EXPECT_EQ(iphone.icon, "phone-iphone");
  EXPECT_EQ(iphone.buttonIcon, "link-off");
  EXPECT_EQ(iphone.buttonText, "Disconnect");
  EXPECT_EQ(sections[0].rows[0].icon, "phone-android");

  // The row and its button lead back to the phone's slot.
  using tavio::app::PhoneRowAction;
  using tavio::app::PhoneRowTarget;
  // Both ids carry the slot and differ in the action, so one parser can tell a click on the row
  // from a click on its button.
  EXPECT_EQ(tavio::app::phoneRowTarget(iphone.id), (PhoneRowTarget{PhoneRowAction::makeActive, 2}));
  EXPECT_EQ(tavio::app::phoneRowTarget(iphone.buttonId), (PhoneRowTarget{PhoneRowAction::disconnect, 2}));
  // A missing number, a number in words, an action without a slot and the ids of other rows all
  // give no target, so none of them is taken for slot 0.
  for (const char* bad : {"", "phone/", "phone/two", "disconnect", "pipSource", "torch"}) {
    EXPECT_FALSE(tavio::app::phoneRowTarget(QString::fromLatin1(bad))) << bad;
  }

  // The variant QML reads names the kind and both actions.
  const QVariantMap row = testsupport::fieldsOf(sections[0].rows[1]);
  EXPECT_EQ(row["kind"], "actionButton");
  EXPECT_EQ(row["rowId"], iphone.id);
  EXPECT_EQ(row["buttonId"], iphone.buttonId);
  EXPECT_EQ(row["buttonIcon"], "link-off");
}

TEST(CameraPanelTest, PictureInPictureOffersTheOtherReadyPhones) {
  CameraPanelInput input;
  // The active phone stands in the middle, so leaving it out must skip its entry and keep those on
  // both sides.
  input.phones = {phone(0, "Pixel"), phone(1, "Galaxy", true), phone(2, "iPhone")};
  input.pipSource = 9;
  auto sections = tavio::app::cameraPanelSections(kEnglish, input);
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(sections[1].title, "Picture in picture");
  const PanelRow& row = rowOf(sections, "pipSource");
  EXPECT_EQ(row.kind, RowKind::Dropdown);
  EXPECT_EQ(row.title, "Second camera");
  EXPECT_EQ(labelsOf(row), (QStringList{"None", "Pixel", "iPhone"}));
  // Options carry texture ids as floating-point numbers, with -1 for None. The active phone's
  // texture, 8, is absent because it is already the main picture.
  EXPECT_EQ(valuesOf(row), (QVariantList{-1.0, 7.0, 9.0}));
  EXPECT_EQ(row.value, 9.0);

  // A renderer not ready yet, or one without a texture, is left out.
  input.phones[0].rendererReady = false;
  input.phones[2].textureId.reset();
  // Neither of the other phones qualifies now, yet the section stays with None alone: it depends
  // on how many phones there are, not on how many are ready.
  EXPECT_EQ(labelsOf(rowOf(tavio::app::cameraPanelSections(kEnglish, input), "pipSource")), (QStringList{"None"}));

  // A source that is not offered shows no selection.
  input.pipSource = 42;
  // Texture 42 belongs to no phone here. The row is still built, and its value must not coincide
  // with an offered one, or a wrong phone would look selected.
  const PanelRow unknown = rowOf(tavio::app::cameraPanelSections(kEnglish, input), "pipSource");
  EXPECT_FALSE(valuesOf(unknown).contains(unknown.value));

  // One phone: no such section.
  input.phones = {phone(0, "Pixel", true)};
  EXPECT_FALSE(hasRow(tavio::app::cameraPanelSections(kEnglish, input), "pipSource"));
}

TEST(CameraPanelTest, TheActivePhonesControlsFollowTheDevices) {
  CameraPanelInput input;
  input.phones = {phone(0, "Pixel", true)};
  // An active phone is not enough: until the input also holds its camera's capabilities, no
  // control sections are added.
  EXPECT_EQ(sectionTitles(tavio::app::cameraPanelSections(kEnglish, input)), (QStringList{"Devices"}));
  DeviceCaps caps;
  caps.zoom = NumRange{1, 5};
  caps.whiteBalanceLock = true;
  input.activeCamera = tavio::app::PanelCamera{caps, {}};
  // The untitled entry is the zoom section, present because a range is given; the lock is what
  // brings in white balance at the end.
  EXPECT_EQ(sectionTitles(tavio::app::cameraPanelSections(kEnglish, input)),
            (QStringList{"Devices", "Phone camera", "", "Focus", "Exposure", "White balance"}));
  // A second phone adds the picture-in-picture section between the devices and the controls. Only
  // the first three titles are compared, enough to show that order.
  input.phones.push_back(phone(1, "iPhone"));
  EXPECT_EQ(sectionTitles(tavio::app::cameraPanelSections(kTurkish, input)).mid(0, 3),
            (QStringList{"Cihazlar", "Resim içinde resim", "Telefon kamerası"}));
}

}  // namespace
