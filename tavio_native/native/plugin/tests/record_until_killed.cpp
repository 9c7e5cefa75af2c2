// Records random frames through a pipeline until it is killed, to show what a movie whose writer
// dies looks like. Usage: record_until_killed PATH WIDTH HEIGHT. Prints "recording" once the
// recording has started.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "noise_feeder.h"
#include "pipeline.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  tavio::Pipeline pipeline;
  pipeline.Update([&](tavio::PipelineConfig& config) {
    config.width = width;
    config.height = height;
  });
  pipeline.AttachSource(1);
  testframes::NoiseFeeder feeder(pipeline, 1, width, height);
  tavio::RecordOptions options;
  options.path = argv[1];
  options.fps = 30;
  options.bitrate_kbps = 1000;
  std::string error;
  if (!pipeline.StartRecording(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("recording\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
