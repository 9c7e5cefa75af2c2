// Publishes the output stream as a PipeWire video source node ("Tavio Camera"), so every
// application can read it. Readers pick one of the five sizes in I420, YUY2 or BGRx (I420 only
// where every kind of reader lays it out alike), at 30 frames per second. The node lives as long
// as the extension; it is the graph's driver and runs one cycle for each frame the device sends,
// so a frame leaves at once. A reader's negotiated size becomes the stream's active format;
// streaming counts as a client.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tavio/camera/provider.h"

namespace tavio::camera {

inline constexpr std::string_view kPipeWireNodeName = "tavio-camera";

class PipeWireOutput {
 public:
  // Connects to PipeWire (pw_init must have run) and adds itself as a reader of the stream.
  // `lost` runs on PipeWire's thread when the connection to the daemon breaks: the node is gone
  // and nothing brings it back, so the owner decides what follows.
  static std::unique_ptr<PipeWireOutput> create(ExtensionStream& stream, std::function<void()> lost,
                                                std::string* error);
  ~PipeWireOutput();
  // Leaves the graph and stops calling into the stream: first step of shutting down.
  void detach();
  PipeWireOutput(const PipeWireOutput&) = delete;
  PipeWireOutput& operator=(const PipeWireOutput&) = delete;

  struct Impl;

 private:
  explicit PipeWireOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

}  // namespace tavio::camera
