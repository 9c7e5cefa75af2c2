// The floor under the camera's latency: a bare PipeWire video source in this process, the same
// kind of driver node the camera extension publishes (BGRx, one cycle per frame), written straight
// into its buffers. What a reader sees from it is what PipeWire and the reader cost without Tavio.
// Push is called from one thread; the node's own work runs on its PipeWire thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vcambench {

class ReferenceNode {
 public:
  // Connects to PipeWire and publishes a node of that name offering BGRx at that size, 30 fps.
  static std::unique_ptr<ReferenceNode> Create(const std::string& name, int width, int height, std::string* error);
  ~ReferenceNode();
  ReferenceNode(const ReferenceNode&) = delete;
  ReferenceNode& operator=(const ReferenceNode&) = delete;

  // Copies a packed BGRA picture of the node's size into a free buffer and runs a cycle; false
  // when no reader streams or every buffer is with the reader (the frame is dropped).
  bool Push(const uint8_t* pixels);

  struct Impl;

 private:
  explicit ReferenceNode(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vcambench
