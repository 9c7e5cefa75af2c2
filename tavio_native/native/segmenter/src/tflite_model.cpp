#include "tflite_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavio::tflite {
namespace {

// A FlatBuffers table: a signed offset back to its vtable, whose 16-bit entries give each field's
// offset inside the table (0, or past the vtable's end: the field is absent and takes the
// schema's default). References (tables, vectors, strings) are 32-bit offsets forward from where
// they are stored. Every read checks its bounds, since the file comes from outside.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  template <class T>
  T Scalar(size_t at) const {
    Need(at, sizeof(T));
    T v;
    std::memcpy(&v, data_ + at, sizeof(T));  // FlatBuffers are little-endian, as this machine
    return v;
  }

  size_t Follow(size_t at) const { return at + Scalar<uint32_t>(at); }

  // Position of a field of the table at `table`, or 0 when absent.
  size_t Field(size_t table, int slot) const {
    const size_t vtable = table - static_cast<size_t>(static_cast<int64_t>(Scalar<int32_t>(table)));
    const uint16_t vsize = Scalar<uint16_t>(vtable);
    const size_t entry = 4 + 2 * static_cast<size_t>(slot);
    if (entry + 2 > vsize) return 0;
    const uint16_t offset = Scalar<uint16_t>(vtable + entry);
    return offset == 0 ? 0 : table + offset;
  }

  template <class T>
  T FieldScalar(size_t table, int slot, T fallback = T{}) const {
    const size_t at = Field(table, slot);
    return at == 0 ? fallback : Scalar<T>(at);
  }

  // A vector field: position of its first element and its length (0, 0 when absent).
  std::pair<size_t, uint32_t> Vector(size_t table, int slot, size_t element_size) const {
    const size_t at = Field(table, slot);
    if (at == 0) return {0, 0};
    const size_t v = Follow(at);
    const uint32_t n = Scalar<uint32_t>(v);
    Need(v + 4, static_cast<size_t>(n) * element_size);
    return {v + 4, n};
  }

  template <class T>
  std::vector<T> ScalarVector(size_t table, int slot) const {
    const auto [at, n] = Vector(table, slot, sizeof(T));
    std::vector<T> out(n);
    if (n > 0) std::memcpy(out.data(), data_ + at, n * sizeof(T));
    return out;
  }

  std::string String(size_t table, int slot) const {
    const auto [at, n] = Vector(table, slot, 1);
    return std::string(reinterpret_cast<const char*>(data_ + at), n);
  }

  // Positions of the tables of a vector-of-tables field.
  std::vector<size_t> Tables(size_t table, int slot) const {
    const auto [at, n] = Vector(table, slot, 4);
    std::vector<size_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = Follow(at + 4 * static_cast<size_t>(i));
    return out;
  }

  size_t Table(size_t table, int slot) const {
    const size_t at = Field(table, slot);
    return at == 0 ? 0 : Follow(at);
  }

  void Need(size_t at, size_t n) const {
    if (at > size_ || n > size_ - at) throw ModelError("reference past the end of the file");
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Field slots of the schema's tables.
namespace slot {
constexpr int kModelCodes = 1, kModelSubgraphs = 2, kModelBuffers = 4;
constexpr int kCodeDeprecatedBuiltin = 0, kCodeCustom = 1, kCodeBuiltin = 3;
constexpr int kGraphTensors = 0, kGraphInputs = 1, kGraphOutputs = 2, kGraphOperators = 3;
constexpr int kTensorShape = 0, kTensorType = 1, kTensorBuffer = 2, kTensorName = 3;
constexpr int kOpCode = 0, kOpInputs = 1, kOpOutputs = 2, kOpOptions = 4, kOpCustomOptions = 5;
constexpr int kBufferData = 0;
}  // namespace slot

// Every builtin option table the networks use holds scalars of at most 4 bytes in its first
// slots; they are read as the widths the schema gives them.
std::vector<int32_t> ReadOptions(const Reader& r, size_t table, int32_t builtin) {
  std::vector<int32_t> out;
  if (table == 0) return out;
  auto byte = [&](int s) { out.push_back(r.FieldScalar<int8_t>(table, s)); };
  auto word = [&](int s) { out.push_back(r.FieldScalar<int32_t>(table, s)); };
  switch (builtin) {
    case kConv2D:  // padding, stride_w, stride_h, activation
      byte(0), word(1), word(2), byte(3);
      break;
    case kDepthwiseConv2D:  // padding, stride_w, stride_h, depth_multiplier, activation
      byte(0), word(1), word(2), word(3), byte(4);
      break;
    case kAveragePool2D:  // padding, stride_w, stride_h, filter_w, filter_h, activation
      byte(0), word(1), word(2), word(3), word(4), byte(5);
      break;
    case kResizeBilinear:  // two deprecated slots, align_corners, half_pixel_centers
      word(0), word(1), byte(2), byte(3);
      break;
    case kAdd:
    case kMul:  // activation
      byte(0);
      break;
    case kConcatenation:  // axis, activation
      word(0), byte(1);
      break;
    case kMean:  // keep_dims
      byte(0);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

std::pair<const uint8_t*, size_t> Model::Data(const Tensor& tensor) const {
  if (tensor.buffer >= buffers.size() || buffers[tensor.buffer].second == 0) return {nullptr, 0};
  return {bytes.data() + buffers[tensor.buffer].first, buffers[tensor.buffer].second};
}

Model ReadModel(std::vector<uint8_t> bytes) {
  Model m;
  m.bytes = std::move(bytes);
  if (m.bytes.size() < 8 || std::memcmp(m.bytes.data() + 4, "TFL3", 4) != 0) {
    throw ModelError("not a TensorFlow Lite model");
  }
  const Reader r(m.bytes);
  const size_t root = r.Follow(0);

  for (size_t code : r.Tables(root, slot::kModelCodes)) {
    OperatorCode c;
    // Older files keep the code in the 8-bit slot only; newer ones fill both.
    c.builtin = std::max<int32_t>(r.FieldScalar<int8_t>(code, slot::kCodeDeprecatedBuiltin),
                                  r.FieldScalar<int32_t>(code, slot::kCodeBuiltin));
    c.custom = r.String(code, slot::kCodeCustom);
    m.codes.push_back(std::move(c));
  }

  const std::vector<size_t> graphs = r.Tables(root, slot::kModelSubgraphs);
  if (graphs.empty()) throw ModelError("no subgraph");
  const size_t graph = graphs[0];
  for (size_t t : r.Tables(graph, slot::kGraphTensors)) {
    Tensor tensor;
    tensor.shape = r.ScalarVector<int32_t>(t, slot::kTensorShape);
    tensor.type = r.FieldScalar<int8_t>(t, slot::kTensorType);
    tensor.buffer = r.FieldScalar<uint32_t>(t, slot::kTensorBuffer);
    tensor.name = r.String(t, slot::kTensorName);
    m.tensors.push_back(std::move(tensor));
  }
  m.inputs = r.ScalarVector<int32_t>(graph, slot::kGraphInputs);
  m.outputs = r.ScalarVector<int32_t>(graph, slot::kGraphOutputs);

  const auto tensor_count = static_cast<int32_t>(m.tensors.size());
  auto check_indices = [&](const std::vector<int32_t>& indices) {
    for (int32_t i : indices) {
      if (i < -1 || i >= tensor_count) throw ModelError("tensor index out of range");
    }
  };
  check_indices(m.inputs);
  check_indices(m.outputs);

  for (size_t o : r.Tables(graph, slot::kGraphOperators)) {
    Operator op;
    op.opcode = r.FieldScalar<uint32_t>(o, slot::kOpCode);
    if (op.opcode >= m.codes.size()) throw ModelError("operator code index out of range");
    op.inputs = r.ScalarVector<int32_t>(o, slot::kOpInputs);
    op.outputs = r.ScalarVector<int32_t>(o, slot::kOpOutputs);
    check_indices(op.inputs);
    check_indices(op.outputs);
    op.options = ReadOptions(r, r.Table(o, slot::kOpOptions), m.codes[op.opcode].builtin);
    op.custom_options = r.ScalarVector<uint8_t>(o, slot::kOpCustomOptions);
    m.operators.push_back(std::move(op));
  }

  for (size_t b : r.Tables(root, slot::kModelBuffers)) {
    const auto [at, n] = r.Vector(b, slot::kBufferData, 1);
    m.buffers.emplace_back(at, n);
  }
  return m;
}

}  // namespace tavio::tflite
