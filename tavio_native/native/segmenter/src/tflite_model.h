// The parts of a TensorFlow Lite model file (a FlatBuffers buffer) that the segmenter builds its
// network from: the first subgraph's tensors and operators, the operator codes and the constant
// buffers. Read once when the segmenter is created, on the caller's thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavio::tflite {

// Any way the file does not hold what the reader expects; the message says what.
struct ModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Builtin operator codes the segmentation networks use (TensorFlow Lite's numbering).
enum BuiltinOp : int32_t {
  kAdd = 0,
  kAveragePool2D = 1,
  kConcatenation = 2,
  kConv2D = 3,
  kDepthwiseConv2D = 4,
  kDequantize = 6,
  kLogistic = 14,
  kMul = 18,
  kRelu = 19,
  kRelu6 = 21,
  kResizeBilinear = 23,
  kCustom = 32,
  kMean = 40,
  kHardSwish = 117,
};

enum TensorType : int8_t { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };

struct Tensor {
  std::vector<int32_t> shape;
  int8_t type = kFloat32;
  uint32_t buffer = 0;  // 0: no constant data
  std::string name;
};

struct OperatorCode {
  int32_t builtin = 0;
  std::string custom;
};

// Option values by field slot; only the scalar slots of the builtin option tables are kept.
struct Operator {
  uint32_t opcode = 0;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
  std::vector<int32_t> options;          // builtin options, slot -> value (missing: 0)
  std::vector<uint8_t> custom_options;   // raw bytes
  int32_t Option(size_t slot) const { return slot < options.size() ? options[slot] : 0; }
};

struct Model {
  std::vector<uint8_t> bytes;  // the whole file; buffers point into it
  std::vector<OperatorCode> codes;
  std::vector<Tensor> tensors;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
  std::vector<Operator> operators;
  // Offset and size in `bytes` of each buffer's data (size 0: none).
  std::vector<std::pair<size_t, size_t>> buffers;

  // The constant bytes of a tensor; empty when it has none.
  std::pair<const uint8_t*, size_t> Data(const Tensor& tensor) const;
};

// Parses a model file's bytes; throws ModelError when they are not a readable model.
Model ReadModel(std::vector<uint8_t> bytes);

}  // namespace tavio::tflite
