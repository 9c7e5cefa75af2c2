// Finding a v4l2loopback device by its label (on a stand-in sysfs tree) and the YUY2 conversion.
#include "loopback_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavio::camera {
namespace {

namespace fs = std::filesystem;

// Each lookup case writes a small tree of node directories, each with a "name" file, under a
// temporary root and hands that root to findLoopbackDevice. The conversion tests fill pixel
// buffers in memory and compare the packed bytes with values computed in floating point.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavio-v4l2-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  void node(const std::string& name, const std::string& label) {
    fs::create_directories(root / name);
    std::ofstream(root / name / "name") << label << "\n";
  }
  fs::path root;
};

TEST_F(FakeSysfs, FindsTheLowestNumberedDeviceLabelledTavioCamera) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> nodes;
    std::string expected;
  };
  // "video10" comes before "video3" both in this list and as text, so only comparing the numbers
  // gives video3. "Tavio Camera 2" shows that a label must match whole, and vbi0 that the node's
  // name counts too.
  const std::vector<Case> cases{
      {{{"video0", "Integrated Webcam"}, {"video10", "Tavio Camera"}, {"video3", "Tavio Camera"}}, "/dev/video3"},
      {{{"video0", "Integrated Webcam"}, {"video1", "Tavio Camera 2"}}, ""},
      {{{"video2", "Tavio Camera"}, {"vbi0", "Tavio Camera"}}, "/dev/video2"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // Without this, video3 from the first case would still be there to answer the second.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [name, label] : c.nodes) node(name, label);
    EXPECT_EQ(findLoopbackDevice(root.string(), "/dev"), c.expected);
  }
  EXPECT_EQ(findLoopbackDevice((root / "missing").string(), "/dev"), "");
}

TEST(Yuy2, ConvertsByTheLimitedRangeBt601Formula) {
  // Pixel pairs of one colour each, so the shared chroma is that colour's.
  const std::vector<std::array<int, 3>> colours{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 200, 40}, {17, 99, 230}};
  auto image = makePixelBuffer(int32_t(colours.size() * 2), 2);
  for (int y = 0; y < 2; ++y)
    for (size_t i = 0; i < colours.size(); ++i)
      for (int k = 0; k < 2; ++k) {
        auto [r, g, b] = colours[i];
        uint8_t* p = image->data + y * image->stride + (i * 2 + k) * 4;
        p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = 255;
      }
  std::vector<uint8_t> out;
  ASSERT_TRUE(convertToYuy2(*image, &out));
  // Two bytes per pixel with no row padding: 10 * 2 * 2 = 40.
  ASSERT_EQ(out.size(), colours.size() * 2 * 2 * 2);
  for (size_t i = 0; i < colours.size(); ++i) {
    auto [r, g, b] = colours[i];
    // For pure red this gives Y = 81.5, U = 90.2 and V = 240.
    double Y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
    double U = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
    double V = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
    const uint8_t* q = out.data() + i * 4;  // Y0 U Y1 V
    EXPECT_NEAR(q[0], Y, 1.5) << i;
    EXPECT_NEAR(q[2], Y, 1.5) << i;
    EXPECT_NEAR(q[1], U, 2.0) << i;
    EXPECT_NEAR(q[3], V, 2.0) << i;
  }
}

TEST(Yuy2, RefusesOddWidths) {
  // Two neighbouring pixels share one U and V, so the third pixel would have no partner.
  auto image = makePixelBuffer(3, 2);
  std::vector<uint8_t> out;
  EXPECT_FALSE(convertToYuy2(*image, &out));
}

TEST(LoopbackOutput, ReportsADeviceThatCannotBeOpened) {
  std::string error;
  EXPECT_FALSE(LoopbackOutput::open("/nonexistent/video7", &error));
  EXPECT_NE(error.find("/nonexistent/video7"), std::string::npos);
}

}  // namespace
}  // namespace tavio::camera
