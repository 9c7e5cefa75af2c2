/*
 * Runs two person segmentation networks, one for frames wider than tall and one for the rest, and
 * returns the result as an 8-bit mask. CreateSegmenter reads, builds and tries out both models
 * before it hands out a segmenter, so a bad file shows up there and not at the first frame. Each
 * Run picks a model by the frame's shape, stretches the frame to that model's input, rearranges it
 * into a float blob and scales the probabilities to bytes. Run changes the working matrices and
 * the last-model pointer without a lock, so calls must not overlap.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>

#include "segmentation_net.h"
#include "tavio/segmenter/segmenter.h"

namespace tavio {
namespace {

constexpr const char* kLandscapeFile = "selfie_segmentation_landscape.tflite";

struct LoadedModel {
  SegmentationNet net;
  std::string name;  // the file's stem
};

// `error` must not be null; CreateSegmenter sees to that. After a failure `model` may be half
// filled and is only fit to be dropped.
bool Load(const std::filesystem::path& path, LoadedModel& model, std::string* error) {
  const std::string shown = path.string();
  std::error_code ec;
  // With the error_code overload a failed lookup counts as a missing file instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "Segmentation model not found: " + shown;
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    *error = "Cannot read segmentation model " + shown;
    return false;
  }
  try {
    model.net = BuildSegmentationNet(tflite::ReadModel(std::move(bytes)));
    // OpenCV checks layer shapes only when it first runs the network.
    const int sizes[4] = {1, 3, model.net.height, model.net.width};
    // A black image is enough for this trial run: a shape conflict between layers throws here and
    // is reported as a bad model.
    model.net.net.setInput(cv::Mat(4, sizes, CV_32F, cv::Scalar(0)));
    if (model.net.net.forward(model.net.output).total() !=
        static_cast<size_t>(model.net.width) * model.net.height) {
      throw tflite::ModelError("the network's output is not one mask at the input size");
    }
  } catch (const std::exception& e) {  // tflite::ModelError, or OpenCV refusing a layer
    *error = "Not a selfie segmentation model: " + shown + " (" + e.what() + ")";
    return false;
  }
  model.name = path.stem().string();
  return true;
}

class DnnSegmenter final : public Segmenter {
 public:
  DnnSegmenter(LoadedModel square, LoadedModel landscape)
      : square_(std::move(square)), landscape_(std::move(landscape)), last_(&square_) {}

  bool Run(const Image& image, Gray& mask) override {
    if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) return false;
    // A square frame, such as 640 x 640, goes to the square model.
    LoadedModel& model = image.width > image.height ? landscape_ : square_;
    last_ = &model;
    const int w = model.net.width, h = model.net.height;
    // The model sees the whole frame stretched to its input, as R, G, B in 0..1, planar. Bilinear
    // sampling, as MediaPipe feeds it; an area average costs more than the network at 1080p.
    const cv::Mat frame(image.height, image.width, CV_8UC4, const_cast<uint8_t*>(image.pixels.data()));
    cv::resize(frame, small_, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    const int sizes[4] = {1, 3, h, w};
    blob_.create(4, sizes, CV_32F);
    float* r = blob_.ptr<float>();
    // The planes lie one after another, w * h floats each. The source bytes come as B, G, R and a
    // fourth that the loop skips.
    float* g = r + static_cast<size_t>(w) * h;
    float* b = g + static_cast<size_t>(w) * h;
    const uint8_t* p = small_.ptr<uint8_t>();
    constexpr float kScale = 1.0f / 255;
    for (int i = 0; i < w * h; ++i, p += 4) {
      b[i] = p[0] * kScale;
      g[i] = p[1] * kScale;
      r[i] = p[2] * kScale;
    }
    try {
      model.net.net.setInput(blob_);
      probabilities_ = model.net.net.forward(model.net.output);
    } catch (const cv::Exception&) {
      return false;
    }
    // The loop below reads one float per mask pixel, so the count has to match first.
    if (probabilities_.total() != static_cast<size_t>(w) * h) return false;
    mask.Resize(w, h);
    const float* q = probabilities_.ptr<float>();
    for (size_t i = 0; i < mask.pixels.size(); ++i) {
      // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128, and 1.0 gives 255.5, cut to
      // 255.
      mask.pixels[i] = static_cast<uint8_t>(std::clamp(q[i], 0.0f, 1.0f) * 255 + 0.5f);
    }
    return true;
  }

  std::string name() const override { return last_->name; }

 private:
  LoadedModel square_;
  LoadedModel landscape_;
  // Points at one of the two members above, so a copied or moved object would keep pointing into
  // the old one.
  const LoadedModel* last_;
  cv::Mat small_;
  cv::Mat blob_;
  cv::Mat probabilities_;
};

}  // namespace

std::unique_ptr<Segmenter> CreateSegmenter(const std::string& path, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  LoadedModel square, landscape;
  if (!Load(path, square, error) ||
      !Load(std::filesystem::path(path).parent_path() / kLandscapeFile, landscape, error)) {
    return nullptr;
  }
  return std::make_unique<DnnSegmenter>(std::move(square), std::move(landscape));
}

}  // namespace tavio
