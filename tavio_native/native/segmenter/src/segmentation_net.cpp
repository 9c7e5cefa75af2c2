/*
 * Translates a parsed TensorFlow Lite graph into an OpenCV network in one pass over its operators.
 * Builder keeps a pin for each tensor computed at run time and a float vector for each weight
 * widened while building; an operator looks up its operands there, adds its layers and records its
 * result, so producers have to come before their consumers. Weights are reordered on the way from
 * channels-last to the order OpenCV expects. An operator or shape the translation does not cover
 * throws, and no partial network is returned.
 */
#include "segmentation_net.h"

#include <cstring>
#include <map>
#include <vector>

namespace tavio {
namespace {

using tflite::ModelError;

// Where a tensor's value comes out of the network: a layer and its output number.
struct Pin {
  int layer = 0;
  int output = 0;
};

// Fused activations of the option tables.
constexpr int32_t kActivationRelu = 1;
constexpr int32_t kActivationRelu6 = 3;
constexpr int8_t kPaddingSame = 0;

// Refers to the model without copying it, so the model must outlive the builder. One builder
// serves one Build, which moves the network out at the end.
class Builder {
 public:
  explicit Builder(const tflite::Model& model) : model_(model) {}

  SegmentationNet Build() {
    if (model_.inputs.size() != 1 || model_.outputs.size() != 1) {
      throw ModelError("expected one input and one output");
    }
    const tflite::Tensor& in = Tensor(model_.inputs[0]);
    const tflite::Tensor& out = Tensor(model_.outputs[0]);
    // Shapes are still in the file's order here: batch, height, width, channels.
    if (in.shape.size() != 4 || in.shape[0] != 1 || in.shape[3] != 3 || in.type != tflite::kFloat32) {
      throw ModelError("the input is not one RGB image");
    }
    if (out.shape.size() != 4 || out.shape[1] != in.shape[1] || out.shape[2] != in.shape[2] ||
        out.shape[3] != 1) {
      throw ModelError("the output is not one mask at the input size");
    }
    SegmentationNet result;
    result.height = in.shape[1];
    result.width = in.shape[2];
    net_.setInputsNames({"input"});
    // Layer 0 is the input layer that every OpenCV network starts with. Seeding its pin lets the
    // first operator find its operand like any other.
    pins_[model_.inputs[0]] = Pin{0, 0};
    for (size_t i = 0; i < model_.operators.size(); ++i) Add(static_cast<int>(i), model_.operators[i]);
    const Pin pin = PinOf(model_.outputs[0]);
    const auto name = names_.find(pin.layer);
    // A model whose output is its own input ends up here too: layer 0 has a pin but no entry in
    // names_.
    if (pin.output != 0 || name == names_.end()) throw ModelError("the output is not made by a layer");
    result.output = name->second;
    result.net = std::move(net_);
    return result;
  }

 private:
  const tflite::Tensor& Tensor(int32_t index) const {
    // ReadModel lets -1 through as the mark of an omitted operand and has checked the upper bound,
    // so only negative indices need refusing here.
    if (index < 0) throw ModelError("missing operand");
    return model_.tensors[static_cast<size_t>(index)];
  }

  // Finds run-time tensors only. A constant has no pin, so an operator that takes one where a
  // layer's result is expected, such as an ADD with a constant operand, is refused here as well.
  Pin PinOf(int32_t index) const {
    const auto it = pins_.find(index);
    if (it == pins_.end()) throw ModelError("tensor " + Tensor(index).name + " is used before it is made");
    return it->second;
  }

  // A constant float tensor in the model's own layout: float32 data copied out of the file (it
  // may sit at any alignment), or the widened result of a DEQUANTIZE.
  std::vector<float> Floats(int32_t index) const {
    // Widened weights come first: the tensor a DEQUANTIZE writes is computed, so its value is in
    // constants_ and not in the file.
    const auto it = constants_.find(index);
    if (it != constants_.end()) return it->second;
    const tflite::Tensor& t = Tensor(index);
    const auto [data, size] = model_.Data(t);
    if (data == nullptr || t.type != tflite::kFloat32 || size % 4 != 0) {
      throw ModelError("tensor " + t.name + " is not a float constant");
    }
    std::vector<float> out(size / 4);
    std::memcpy(out.data(), data, size);
    return out;
  }

  std::vector<int32_t> Ints(int32_t index) const {
    const tflite::Tensor& t = Tensor(index);
    const auto [data, size] = model_.Data(t);
    if (data == nullptr || t.type != tflite::kInt32 || size % 4 != 0) {
      throw ModelError("tensor " + t.name + " is not an integer constant");
    }
    std::vector<int32_t> out(size / 4);
    std::memcpy(out.data(), data, size);
    return out;
  }

  // Done once while building and adds no layer: the float16 data is widened and kept under the
  // output tensor's index, where Floats finds it when a later operator asks for its weights.
  void Dequantize(const tflite::Operator& op) {
    const tflite::Tensor& t = Tensor(op.inputs.at(0));
    const auto [data, size] = model_.Data(t);
    if (data == nullptr || t.type != tflite::kFloat16 || size % 2 != 0) {
      throw ModelError("DEQUANTIZE of " + t.name + " is not of float16 constants");
    }
    const int n = static_cast<int>(size / 2);
    cv::Mat half(1, n, CV_16F);
    std::memcpy(half.data, data, size);
    cv::Mat wide;
    half.convertTo(wide, CV_32F);
    constants_[op.outputs.at(0)] = std::vector<float>(wide.ptr<float>(), wide.ptr<float>() + n);
  }

  // Weights as a 4-D blob; `at(o, i, y, x)` gives the source index for each destination element
  // of shape (d0, d1, d2, d3).
  template <class Index>
  static cv::Mat Reorder(const std::vector<float>& src, int d0, int d1, int d2, int d3, Index at) {
    const int sizes[4] = {d0, d1, d2, d3};
    cv::Mat blob(4, sizes, CV_32F);
    float* out = blob.ptr<float>();
    // With the counts equal, an index function that maps the destination one to one onto the
    // source stays inside `src`.
    if (static_cast<size_t>(d0) * d1 * d2 * d3 != src.size()) throw ModelError("weight size mismatch");
    for (int a = 0; a < d0; ++a)
      for (int b = 0; b < d1; ++b)
        for (int c = 0; c < d2; ++c)
          for (int d = 0; d < d3; ++d) *out++ = src[at(a, b, c, d)];
    return blob;
  }

  // The clone is needed because the inner Mat only borrows the vector's memory, and callers pass a
  // temporary that is gone once their statement ends.
  static cv::Mat Row(const std::vector<float>& values) {
    return cv::Mat(1, static_cast<int>(values.size()), CV_32F, const_cast<float*>(values.data())).clone();
  }

  const std::vector<int32_t>& Shape4(int32_t index) const {
    const std::vector<int32_t>& s = Tensor(index).shape;
    if (s.size() != 4) throw ModelError("tensor " + Tensor(index).name + " is not 4-dimensional");
    return s;
  }

  // Adds one layer and wires `inputs` to it in order, so the position in the list is the layer's
  // input number; Scale depends on that to tell map from gate. Names must be unique within the
  // network, which the operator's index in them ensures.
  Pin Layer(const std::string& name, const std::string& type, cv::dnn::LayerParams& params,
            const std::vector<Pin>& inputs) {
    params.name = name;
    params.type = type;
    const int id = net_.addLayer(name, type, params);
    for (size_t k = 0; k < inputs.size(); ++k) {
      net_.connect(inputs[k].layer, inputs[k].output, id, static_cast<int>(k));
    }
    // The network is run by layer name while pins hold ids, so Build needs this to name the output
    // layer.
    names_[id] = name;
    return Pin{id, 0};
  }

  // Appends the activation as a layer of its own and returns that layer's pin, so consumers read
  // the activated value. With activation 0 nothing is added and the pin comes back unchanged.
  Pin Activation(const std::string& name, int32_t activation, Pin in) {
    cv::dnn::LayerParams p;
    if (activation == 0) return in;
    if (activation == kActivationRelu) return Layer(name + "_relu", "ReLU", p, {in});
    if (activation == kActivationRelu6) {
      p.set("min_value", 0.0f);
      p.set("max_value", 6.0f);
      return Layer(name + "_relu6", "ReLU6", p, {in});
    }
    throw ModelError("unsupported fused activation " + std::to_string(activation));
  }

  // Height comes before width in the arguments, while the option tables store stride_w before
  // stride_h; that is why callers pass Option(2) ahead of Option(1).
  static void Window(cv::dnn::LayerParams& p, int kh, int kw, int32_t stride_h, int32_t stride_w,
                     int32_t padding) {
    p.set("kernel_h", kh);
    p.set("kernel_w", kw);
    p.set("stride_h", stride_h);
    p.set("stride_w", stride_w);
    // TensorFlow's SAME padding puts the odd pixel after; explicit pads cannot say that.
    p.set("pad_mode", padding == kPaddingSame ? "SAME" : "VALID");
  }

  // Translates one operator. Operand lists are read with at(), so one that is too short throws
  // std::out_of_range instead of reading past its end. The opcode needs no check, as ReadModel has
  // compared it with the code table.
  void Add(int index, const tflite::Operator& op) {
    const tflite::OperatorCode& code = model_.codes[op.opcode];
    const std::string name = "op" + std::to_string(index);
    if (op.outputs.size() != 1) throw ModelError(name + " has more than one output");
    const int32_t out = op.outputs[0];
    cv::dnn::LayerParams p;
    switch (code.builtin) {
      case tflite::kDequantize:
        Dequantize(op);
        return;
      case tflite::kConv2D: {
        const auto& w = Shape4(op.inputs.at(1));  // O, H, W, I
        const int o = w[0], kh = w[1], kw = w[2], i = w[3];
        // The destination is O, I, H, W. With a 3 x 3 kernel and 2 input channels, element (1, 1,
        // 0, 2) comes from ((1 * 3 + 0) * 3 + 2) * 2 + 1 = 23. The bias operand is required: an
        // omitted one makes Floats throw.
        p.blobs = {Reorder(Floats(op.inputs.at(1)), o, i, kh, kw,
                           [&](int a, int b, int c, int d) { return ((a * kh + c) * kw + d) * i + b; }),
                   Row(Floats(op.inputs.at(2)))};
        Window(p, kh, kw, op.Option(2), op.Option(1), op.Option(0));
        p.set("num_output", o);
        p.set("bias_term", true);
        pins_[out] = Activation(name, op.Option(3),
                                Layer(name, "Convolution", p, {PinOf(op.inputs.at(0))}));
        return;
      }
      case tflite::kDepthwiseConv2D: {
        const auto& w = Shape4(op.inputs.at(1));  // 1, H, W, C
        const int kh = w[1], kw = w[2], c = w[3];
        // The channel count is taken from the weights, which equals the input's channel count only
        // with a multiplier of 1.
        if (w[0] != 1 || op.Option(3) > 1) throw ModelError(name + ": depth multiplier above 1");
        // Each channel becomes its own one-channel filter. With a kernel 3 wide and 16 channels,
        // channel 5 at y 1, x 2 comes from (1 * 3 + 2) * 16 + 5 = 85.
        p.blobs = {Reorder(Floats(op.inputs.at(1)), c, 1, kh, kw,
                           [&](int a, int, int y, int x) { return (y * kw + x) * c + a; }),
                   Row(Floats(op.inputs.at(2)))};
        Window(p, kh, kw, op.Option(2), op.Option(1), op.Option(0));
        p.set("num_output", c);
        // As many groups as channels, so that each filter sees only its own channel.
        p.set("group", c);
        p.set("bias_term", true);
        pins_[out] = Activation(name, op.Option(4),
                                Layer(name, "Convolution", p, {PinOf(op.inputs.at(0))}));
        return;
      }
      case tflite::kCustom: {
        if (code.custom != "Convolution2DTransposeBias") {
          throw ModelError("unsupported custom operator " + code.custom);
        }
        const auto& w = Shape4(op.inputs.at(1));  // O, H, W, I
        const int o = w[0], kh = w[1], kw = w[2], i = w[3];
        // Its options: padding, stride_w, stride_h as 32-bit integers.
        int32_t options[3] = {0, 1, 1};
        if (op.custom_options.size() < sizeof(options)) throw ModelError(name + ": short options");
        std::memcpy(options, op.custom_options.data(), sizeof(options));
        // Deconvolution wants the input channels first, so `a` runs over inputs and `b` over
        // outputs, the reverse of the plain convolution. With a 2 x 2 kernel and 4 inputs, element
        // (3, 1, 0, 1) comes from ((1 * 2 + 0) * 2 + 1) * 4 + 3 = 23.
        p.blobs = {Reorder(Floats(op.inputs.at(1)), i, o, kh, kw,
                           [&](int a, int b, int c, int d) { return ((b * kh + c) * kw + d) * i + a; }),
                   Row(Floats(op.inputs.at(2)))};
        p.set("kernel_h", kh);
        p.set("kernel_w", kw);
        p.set("stride_h", options[2]);
        p.set("stride_w", options[1]);
        p.set("pad_h", 0);
        p.set("pad_w", 0);
        p.set("num_output", o);
        p.set("bias_term", true);
        pins_[out] = Layer(name, "Deconvolution", p, {PinOf(op.inputs.at(0))});
        return;
      }
      case tflite::kRelu:
        pins_[out] = Activation(name, kActivationRelu, PinOf(op.inputs.at(0)));
        return;
      case tflite::kRelu6:
        pins_[out] = Activation(name, kActivationRelu6, PinOf(op.inputs.at(0)));
        return;
      case tflite::kHardSwish:
        pins_[out] = Layer(name, "HardSwish", p, {PinOf(op.inputs.at(0))});
        return;
      case tflite::kLogistic:
        pins_[out] = Layer(name, "Sigmoid", p, {PinOf(op.inputs.at(0))});
        return;
      case tflite::kAdd:
        p.set("operation", "sum");
        pins_[out] = Activation(name, op.Option(0),
                                Layer(name, "Eltwise", p, {PinOf(op.inputs.at(0)), PinOf(op.inputs.at(1))}));
        return;
      case tflite::kMul: {
        // A per-channel gate (1 x 1 map) broadcast over the other operand: Scale by a second input.
        int32_t map = op.inputs.at(0), gate = op.inputs.at(1);
        // The gate may be either operand. If both are 1 x 1 they are swapped, which does no harm,
        // since the product is the same.
        if (Spatial(map) == 1) std::swap(map, gate);
        if (Spatial(gate) != 1) throw ModelError(name + ": MUL of two maps");
        // Axis 1 is the channel axis in NCHW, so each gate value multiplies one whole channel of
        // the map.
        p.set("axis", 1);
        p.set("bias_term", false);
        pins_[out] = Activation(name, op.Option(0),
                                Layer(name, "Scale", p, {PinOf(map), PinOf(gate)}));
        return;
      }
      case tflite::kAveragePool2D:
      case tflite::kMean: {
        const auto& in = Shape4(op.inputs.at(0));
        if (code.builtin == tflite::kMean) {
          const std::vector<int32_t> axes = Ints(op.inputs.at(1));
          if (axes != std::vector<int32_t>{1, 2}) throw ModelError(name + ": MEAN not over the map");
        } else if (op.Option(3) != in[2] || op.Option(4) != in[1]) {
          throw ModelError(name + ": average pooling that is not over the whole map");
        }
        // Called for its check alone: global pooling leaves a 4-D blob with a 1 x 1 map, so a MEAN
        // whose result drops those dimensions is refused.
        Shape4(out);
        p.set("pool", "ave");
        p.set("global_pooling", true);
        pins_[out] = Layer(name, "Pooling", p, {PinOf(op.inputs.at(0))});
        return;
      }
      case tflite::kResizeBilinear: {
        // The size must be a constant in the file, so the output resolution is fixed when the
        // network is built.
        const std::vector<int32_t> size = Ints(op.inputs.at(1));  // height, width
        if (size.size() != 2) throw ModelError(name + ": bad size");
        p.set("interpolation", "bilinear");
        p.set("height", size[0]);
        p.set("width", size[1]);
        p.set("align_corners", op.Option(2) != 0);
        p.set("half_pixel_centers", op.Option(3) != 0);
        pins_[out] = Layer(name, "Resize", p, {PinOf(op.inputs.at(0))});
        return;
      }
      case tflite::kConcatenation: {
        // Maps an NHWC axis to its NCHW place. An axis of -1 becomes 3, the channels, and then 1.
        static constexpr int kNchwAxis[4] = {0, 2, 3, 1};
        int32_t axis = op.Option(0);
        if (axis < 0) axis += 4;
        if (axis < 0 || axis > 3) throw ModelError(name + ": bad axis");
        p.set("axis", kNchwAxis[axis]);
        std::vector<Pin> inputs;
        for (int32_t t : op.inputs) inputs.push_back(PinOf(t));
        pins_[out] = Activation(name, op.Option(1), Layer(name, "Concat", p, inputs));
        return;
      }
      default:
        throw ModelError("unsupported operator " + std::to_string(code.builtin));
    }
  }

  // Number of positions in the tensor's map, height times width; 1 marks a per-channel gate. The
  // product is taken in 64 bits so that large dimensions cannot overflow it.
  int64_t Spatial(int32_t index) const {
    const auto& s = Shape4(index);
    return static_cast<int64_t>(s[1]) * s[2];
  }

  const tflite::Model& model_;
  cv::dnn::Net net_;
  // Tensor index to the layer output that computes it. An operator with a fused activation records
  // the activation's pin, not that of the layer before it.
  std::map<int32_t, Pin> pins_;
  std::map<int32_t, std::vector<float>> constants_;
  // Layer id to layer name, for layers added by Layer; the input layer is not in it.
  std::map<int, std::string> names_;
};

}  // namespace

SegmentationNet BuildSegmentationNet(const tflite::Model& model) { return Builder(model).Build(); }

}  // namespace tavio
