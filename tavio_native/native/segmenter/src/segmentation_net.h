// Builds an OpenCV DNN network, layer by layer, from a selfie segmentation model read from its
// TensorFlow Lite file: NHWC tensors become NCHW blobs, float16 weights are widened to float32.
#pragma once

#include <opencv2/dnn.hpp>

#include "tflite_model.h"

namespace tavio {

struct SegmentationNet {
  cv::dnn::Net net;
  std::string output;  // the layer whose first output is the person probability map
  int width = 0;       // the input (and output) size the model was made for
  int height = 0;
};

// Throws tflite::ModelError when the model is not a one-image-in, one-mask-out network of the
// operators the selfie segmentation models use.
SegmentationNet BuildSegmentationNet(const tflite::Model& model);

}  // namespace tavio
