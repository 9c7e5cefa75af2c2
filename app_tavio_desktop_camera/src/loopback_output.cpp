/*
 * Finds a V4L2 node by its card label and feeds it frames converted to YUY2. The path from
 * findLoopbackDevice goes to open; after that write drives the work, calling configure when a
 * frame's size differs from the last accepted one, then converting into a buffer kept between
 * frames. Nothing here locks, so calls to write must not overlap.
 */
#include "loopback_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <libyuv/convert_from_argb.h>

#include "tavio/camera/identifiers.h"

namespace tavio::camera {

std::string findLoopbackDevice(const std::string& sysfsRoot, const std::string& devRoot) {
  DIR* dir = ::opendir(sysfsRoot.c_str());
  if (!dir) return {};
  std::vector<std::pair<long, std::string>> nodes;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    // A bare "video" must go here: strtol would read its empty suffix as 0 and the end check would
    // pass.
    if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
    char* end = nullptr;
    long number = std::strtol(name.c_str() + 5, &end, 10);
    if (*end == '\0') nodes.emplace_back(number, name);
  }
  ::closedir(dir);
  // Sorts by number, so video2 comes before video10, which string order would reverse.
  std::sort(nodes.begin(), nodes.end());
  for (const auto& [number, name] : nodes) {
    std::ifstream label(sysfsRoot + "/" + name + "/name");
    std::string line;
    if (std::getline(label, line) && line == kDeviceName) return devRoot + "/" + name;
  }
  return {};
}

bool convertToYuy2(const PixelBuffer& image, std::vector<uint8_t>* out) {
  if (!image.data || image.width <= 0 || image.height <= 0 || image.width % 2) return false;
  // The casts widen before multiplying; 1280 x 720 gives 1,843,200 bytes.
  out->resize(size_t(image.width) * 2 * size_t(image.height));
  return libyuv::ARGBToYUY2(image.data, image.stride, out->data(), image.width * 2, image.width, image.height) == 0;
}

std::unique_ptr<LoopbackOutput> LoopbackOutput::open(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LoopbackOutput>(new LoopbackOutput(fd));
}

LoopbackOutput::~LoopbackOutput() {
  if (streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    ::ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  ::close(fd_);
}

bool LoopbackOutput::configure(int32_t width, int32_t height) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  format.fmt.pix.width = uint32_t(width);
  format.fmt.pix.height = uint32_t(height);
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  format.fmt.pix.field = V4L2_FIELD_NONE;
  // Rows are packed, matching the stride convertToYuy2 writes.
  format.fmt.pix.bytesperline = uint32_t(width) * 2;
  format.fmt.pix.sizeimage = uint32_t(width) * 2 * uint32_t(height);
  format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
  // On failure width_ and height_ stay as they were, so the next frame of this size tries again.
  if (::ioctl(fd_, VIDIOC_S_FMT, &format) != 0) return false;
  if (!streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    streaming_ = ::ioctl(fd_, VIDIOC_STREAMON, &type) == 0;
  }
  width_ = width;
  height_ = height;
  return true;
}

void LoopbackOutput::write(const SampleBuffer& buffer) {
  if (!buffer.image) return;
  const PixelBuffer& image = *buffer.image;
  // The size starts at 0 x 0, so the first valid frame always configures the device.
  if ((image.width != width_ || image.height != height_) && !configure(image.width, image.height)) return;
  if (!convertToYuy2(image, &yuy2_)) return;
  [[maybe_unused]] ssize_t written = ::write(fd_, yuy2_.data(), yuy2_.size());
}

}  // namespace tavio::camera
