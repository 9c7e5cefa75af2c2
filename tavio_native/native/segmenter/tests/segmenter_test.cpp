/*
 * Runs the segmenter on a real photo and on damaged model files, and reads one model file straight
 * through the parser. The picture tests cut rows out of one photo, run the segmenter and compare
 * the mask's average over hand-labelled rectangles, so they check what the mask means and not
 * exact pixels. The load tests work on a temporary copy of both models, spoil one and expect
 * creation to fail with a message naming that file. The parser test skips the segmenter and looks
 * at shapes, operator codes and constant data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "tavio/segmenter/segmenter.h"
#include "tflite_model.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

// Objects in one file are initialised from top to bottom, so this has to stay above the two paths
// built from it.
const fs::path kModelDir = TAVIO_MODEL_DIR;
const fs::path kSquare = kModelDir / "selfie_segmentation.tflite";
const fs::path kLandscape = kModelDir / "selfie_segmentation_landscape.tflite";

// scikit-image's astronaut photo (512 x 512) as B, G, R, A, cut to rows [top, top + height).
Image Astronaut(int top, int height) {
  // imread gives an empty picture instead of throwing when it can't read the file; the width check
  // below reports that.
  const cv::Mat bgr = cv::imread(TAVIO_ASTRONAUT, cv::IMREAD_COLOR);
  EXPECT_EQ(bgr.cols, 512);
  cv::Mat bgra;
  // The cut is a view onto the photo's own pixels. The conversion writes a new picture with the
  // alpha channel at 255.
  cv::cvtColor(bgr(cv::Rect(0, top, bgr.cols, height)), bgra, cv::COLOR_BGR2BGRA);
  Image image;
  image.Resize(bgra.cols, bgra.rows);
  // Copied row by row, so the two pictures may pad their rows differently.
  for (int y = 0; y < bgra.rows; ++y) {
    std::memcpy(image.row(y), bgra.ptr(y), static_cast<size_t>(bgra.cols) * 4);
  }
  return image;
}

// Mean mask value over a rectangle given in picture pixels, mapped onto the mask.
double MeanOver(const Gray& mask, const Image& picture, int x0, int y0, int x1, int y1) {
  // A 512 wide frame with a 256 wide mask gives 0.5, so the face's columns 190 to 260 become mask
  // columns 95 to 130, the last one excluded.
  const double sx = static_cast<double>(mask.width) / picture.width;
  const double sy = static_cast<double>(mask.height) / picture.height;
  double sum = 0;
  int count = 0;
  for (int y = static_cast<int>(y0 * sy); y < static_cast<int>(y1 * sy); ++y) {
    for (int x = static_cast<int>(x0 * sx); x < static_cast<int>(x1 * sx); ++x) {
      sum += mask.pixels[static_cast<size_t>(y) * mask.width + x];
      ++count;
    }
  }
  // A rectangle that shrinks to nothing on the mask fails the test here, and the 0 avoids a
  // division by zero.
  EXPECT_GT(count, 0);
  return count > 0 ? sum / count : 0;
}

struct Region {
  const char* what;
  int x0, y0, x1, y1;  // in the full 512 x 512 photo
  bool person;
};

// Labelled by hand on the photo: her face, the orange suit on her right side (the picture's
// left), the plain wall left and right of her head.
constexpr Region kRegions[] = {
    {"face", 190, 90, 260, 160, true},
    {"suit", 50, 300, 120, 420, true},
    {"wall left of the head", 105, 5, 145, 60, false},
    {"wall right of the head", 315, 10, 365, 110, false},
};

struct Case {
  const char* model;
  int top, height;  // the rows of the photo the frame shows
  int mask_width, mask_height;
};

class SegmenterAstronautTest : public ::testing::TestWithParam<Case> {};

TEST_P(SegmenterAstronautTest, MaskCoversThePersonNotTheWall) {
  const Case c = GetParam();
  std::string error;
  // Both cases open the square model's path. The name checked after Run shows which model the
  // frame's shape selected.
  const std::unique_ptr<Segmenter> segmenter = CreateSegmenter(kSquare.string(), &error);
  ASSERT_NE(segmenter, nullptr) << error;
  const Image frame = Astronaut(c.top, c.height);
  Gray mask;
  ASSERT_TRUE(segmenter->Run(frame, mask));
  EXPECT_EQ(segmenter->name(), c.model);
  ASSERT_EQ(mask.width, c.mask_width);
  ASSERT_EQ(mask.height, c.mask_height);
  for (const Region& r : kRegions) {
    // Moves the region from photo rows to frame rows and cuts it to the frame. With top 40, the
    // left wall's rows 5 to 60 become 0 to 20, still enough to be measured.
    const int y0 = std::max(r.y0 - c.top, 0), y1 = std::min(r.y1 - c.top, c.height);
    if (y1 - y0 < 10) continue;  // not in this frame
    const double mean = MeanOver(mask, frame, r.x0, y0, r.x1, y1);
    if (r.person) {
      EXPECT_GT(mean, 200) << r.what;
    } else {
      EXPECT_LT(mean, 40) << r.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, SegmenterAstronautTest,
    ::testing::Values(Case{"selfie_segmentation", 0, 512, 256, 256},
                      // A 16:9 cut (rows 40 to 327) is a landscape frame.
                      Case{"selfie_segmentation_landscape", 40, 288, 256, 144}),
    [](const auto& info) { return std::string(info.param.model); });

TEST(SegmenterTest, EmptyImageFails) {
  std::string error;
  const auto segmenter = CreateSegmenter(kSquare.string(), &error);
  ASSERT_NE(segmenter, nullptr) << error;
  Gray mask;
  EXPECT_FALSE(segmenter->Run(Image{}, mask));
}

// A directory holding the two model files, either of which a case may spoil.
class ModelCopy {
 public:
  // The process id keeps test programs running side by side apart. Leftovers are removed first
  // because copy_file fails when the target exists.
  ModelCopy() : dir_(fs::temp_directory_path() / ("tavio_segmenter_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(kSquare, square());
    fs::copy_file(kLandscape, landscape());
  }
  ~ModelCopy() { fs::remove_all(dir_); }
  // Both copies keep their file names, since CreateSegmenter is given only the square model's path
  // and has to find the other from it.
  fs::path square() const { return dir_ / kSquare.filename(); }
  fs::path landscape() const { return dir_ / kLandscape.filename(); }

 private:
  fs::path dir_;
};

enum class Spoil { missing, truncated, not_a_model };

struct BadCase {
  const char* name;
  bool landscape;  // which file is spoiled
  Spoil spoil;
  const char* message;
};

class SegmenterLoadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(SegmenterLoadTest, FailsNamingTheFile) {
  const BadCase c = GetParam();
  ModelCopy copy;
  const fs::path spoiled = c.landscape ? copy.landscape() : copy.square();
  switch (c.spoil) {
    case Spoil::missing:
      fs::remove(spoiled);
      break;
    case Spoil::truncated:
      fs::resize_file(spoiled, fs::file_size(spoiled) / 2);
      break;
    case Spoil::not_a_model:
      // The temporary stream empties the file on opening and closes at the end of the statement,
      // so the text is on disk before the segmenter reads it.
      std::ofstream(spoiled) << "hello";
      break;
  }
  std::string error;
  // The square path is passed even when the landscape file is the spoiled one, so creation has to
  // check both files.
  EXPECT_EQ(CreateSegmenter(copy.square().string(), &error), nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // further detail may follow the path.
  EXPECT_EQ(error.rfind(c.message + spoiled.string(), 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, SegmenterLoadTest,
    ::testing::Values(BadCase{"SquareMissing", false, Spoil::missing, "Segmentation model not found: "},
                      BadCase{"LandscapeMissing", true, Spoil::missing, "Segmentation model not found: "},
                      BadCase{"SquareTruncated", false, Spoil::truncated, "Not a selfie segmentation model: "},
                      BadCase{"LandscapeTruncated", true, Spoil::truncated, "Not a selfie segmentation model: "},
                      BadCase{"TextFile", false, Spoil::not_a_model, "Not a selfie segmentation model: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TfliteModelTest, ReadsTheSquareModelsShapesAndOperators) {
  std::ifstream file(kSquare, std::ios::binary);
  const tflite::Model model = tflite::ReadModel(
      std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  ASSERT_EQ(model.inputs.size(), 1u);
  // The dimensions are batch, height, width and channels: three colour channels go in, one mask
  // channel comes out.
  EXPECT_EQ(model.tensors[model.inputs[0]].shape, (std::vector<int32_t>{1, 256, 256, 3}));
  EXPECT_EQ(model.tensors[model.outputs[0]].shape, (std::vector<int32_t>{1, 256, 256, 1}));
  int transposed = 0, dequantize = 0;
  for (const tflite::Operator& op : model.operators) {
    const tflite::OperatorCode& code = model.codes[op.opcode];
    transposed += code.custom == "Convolution2DTransposeBias";
    if (code.builtin == tflite::kDequantize) {
      ++dequantize;
      // The weights are stored as half floats, so a Dequantize operator's input must be a constant
      // with bytes of its own.
      EXPECT_EQ(model.tensors[op.inputs[0]].type, tflite::kFloat16);
      EXPECT_GT(model.Data(model.tensors[op.inputs[0]]).second, 0u);
    }
  }
  EXPECT_EQ(transposed, 1);
  EXPECT_GT(dequantize, 10);
}

}  // namespace
}  // namespace tavio
