// Writes output frames to a v4l2loopback device labelled "Tavio Camera", in YUY2, for
// applications that read only V4L2 devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavio/camera/sample_buffer.h"

namespace tavio::camera {

// The device node (devRoot/videoN) whose card label (sysfsRoot/videoN/name) is "Tavio Camera",
// the lowest-numbered first; empty when there is none.
std::string findLoopbackDevice(const std::string& sysfsRoot = "/sys/class/video4linux",
                               const std::string& devRoot = "/dev");

// BGRA to packed YUY2 (Y0 U Y1 V, BT.601 limited range), 2 bytes a pixel; false for odd widths.
bool convertToYuy2(const PixelBuffer& image, std::vector<uint8_t>* out);

class LoopbackOutput {
 public:
  static std::unique_ptr<LoopbackOutput> open(const std::string& path, std::string* error);
  ~LoopbackOutput();
  // Sets the device's format when the size changes (and starts streaming before the first
  // write), converts and writes. A frame that cannot be written is dropped.
  void write(const SampleBuffer& buffer);

 private:
  explicit LoopbackOutput(int fd) : fd_(fd) {}
  bool configure(int32_t width, int32_t height);
  int fd_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool streaming_ = false;
  std::vector<uint8_t> yuy2_;
};

}  // namespace tavio::camera
