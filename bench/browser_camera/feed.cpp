// The receiver's side of the browser benchmark: pushes 1280 x 720 frames at 30 a second into the
// pipeline's frame sink with the virtual camera on, each carrying its number as 16 black or
// white blocks along the top edge (robust to the YUV round trip a browser makes), and writes
// "number epoch_milliseconds" for every frame to standard output.
// Usage: browser_camera_feed SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pipeline.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBlock = 40;
constexpr int64_t kSource = 1;

void Stamp(std::vector<uint8_t>& pixels, uint32_t n) {
  for (int bit = 0; bit < 16; ++bit) {
    const uint8_t v = (n >> bit) & 1 ? 255 : 0;
    for (int y = 0; y < kBlock; ++y)
      for (int x = bit * kBlock; x < (bit + 1) * kBlock; ++x) {
        uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  tavio::Pipeline pipeline;
  pipeline.Update([](tavio::PipelineConfig& config) {
    config.width = kWidth;
    config.height = kHeight;
  });
  pipeline.AttachSource(kSource);
  std::string error;
  if (!pipeline.StartVirtualCamera(&error)) {
    std::fprintf(stderr, "cannot start the virtual camera: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 4, 90);
  auto next = std::chrono::steady_clock::now();
  for (uint32_t n = 1; n <= uint32_t(seconds) * 30; ++n) {
    Stamp(picture, n & 0xFFFF);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%u %.3f\n", n & 0xFFFF, std::chrono::duration<double, std::milli>(now).count());
    pipeline.OnFrame(kSource, picture.data(), kWidth, kHeight, kWidth * 4, 0);
    next += std::chrono::microseconds(33333);
    std::this_thread::sleep_until(next);
  }
  std::fflush(stdout);
  pipeline.StopVirtualCamera();
  return 0;
}
