// What a recording is asked to write.
#pragma once

#include <cstdint>
#include <string>

namespace tavio {

struct RecordOptions {
  std::string path{};
  int32_t width = 1280;
  int32_t height = 720;
  int32_t fps = 30;  // 0 or less: the pipeline's output rate
  int32_t bitrate_kbps = 500;
  bool audio = true;
  std::string audio_device{};  // the output whose sound is recorded (its sound-server name); empty: the default output
  int32_t timelapse = 1;     // keep one frame in this many
};

}  // namespace tavio
