// Person segmentation for the pipeline: MediaPipe's selfie segmentation network, read from its
// model file and run with OpenCV's DNN module. CreateSegmenter runs on the main thread; Run and
// name on the pipeline thread, one call at a time (the pipeline's segmenter lock).
#pragma once

#include <memory>
#include <string>

#include "tavio/image/image.h"

namespace tavio {

class Segmenter {
 public:
  virtual ~Segmenter() = default;
  // The person mask (255 person, 0 background) at the model's own resolution; false for an empty
  // image or when the network fails.
  virtual bool Run(const Image& image, Gray& mask) = 0;
  // Which model ran last (the square one before the first frame).
  virtual std::string name() const = 0;
};

// `path` is the square model's file; the landscape model (used for frames wider than tall) is
// "selfie_segmentation_landscape.tflite" beside it. None, with `error` naming the file, when
// either is missing, unreadable or not the expected network.
std::unique_ptr<Segmenter> CreateSegmenter(const std::string& path, std::string* error);

}  // namespace tavio
