// The pipeline's virtual camera steps against a device served in-process by the real camera
// service: starting and its failure texts, output frames and the placeholder reaching the input
// stream, a size change restarting the session, and the statistics.
#include <gtest/gtest.h>

#include "camera_test_support.h"
#include "test_frames.h"

namespace {

using tavio::Image;
using tavio::Pipeline;
using testframes::Bgra;
using testframes::Engine;
using testframes::PreviewWatch;
using testframes::SetSize;
using vcamtest::Eventually;
using vcamtest::ServedDevice;
using namespace std::chrono_literals;

const std::string kId(tavio::camera::Tavio::deviceID);
const std::string kName(tavio::camera::kDeviceName);

Bgra PixelOf(const tavio::camera::SampleBuffer& buffer, int x, int y) {
  const uint8_t* p = buffer.image->data + static_cast<size_t>(y) * buffer.image->stride + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Takes frames off the input stream until one satisfies `wanted`.
bool Receives(ServedDevice& device, const std::function<bool(const tavio::camera::SampleBuffer&)>& wanted) {
  return Eventually([&] {
    std::optional<tavio::camera::SampleBuffer> got = device.Consume();
    return got && got->image && wanted(*got);
  });
}

class PipelineVirtualCameraTest : public vcamtest::PrivateRuntime {};

TEST_F(PipelineVirtualCameraTest, StartFailuresExplainThemselves) {
  struct Case {
    const char* what;
    int served_streams;  // 0: no device
    std::string extension;
    std::string error;
    std::string status_error;
  };
  const std::vector<Case> cases{
      {"no device and no extension", 0, "/nonexistent/tavio-camera",
       "Tavio Camera registration failed (0xFFFFFFFFFFFFFFFE)", "Camera extension is missing from the app bundle"},
      {"a device without an input stream", 1, "/nonexistent/tavio-camera",
       "Tavio Camera is already in use by another Tavio window", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ServedDevice> device;
    if (c.served_streams > 0) device = std::make_unique<ServedDevice>(kId, kName, c.served_streams);
    Pipeline pipeline({}, c.extension);
    std::string error;
    EXPECT_FALSE(pipeline.StartVirtualCamera(&error));
    EXPECT_EQ(error, c.error);
    const tavio::VirtualCameraStatus status = pipeline.virtual_camera_status();
    EXPECT_EQ(status.registered, c.served_streams > 0);
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.error, c.status_error);
    EXPECT_EQ(status.extension_path, c.extension);
    EXPECT_FALSE(pipeline.stats().vcam_running);
  }
}

TEST_F(PipelineVirtualCameraTest, OutputFramesGoToTheCameraAndANewSizeRestartsTheSession) {
  ServedDevice device(kId, kName);
  device.device_source.clients = "1";
  Pipeline pipeline({}, "/nonexistent/tavio-camera");
  SetSize(pipeline, 160, 96);
  std::string error;
  ASSERT_TRUE(pipeline.StartVirtualCamera(&error)) << error;
  tavio::PipelineStats stats = pipeline.stats();
  EXPECT_TRUE(stats.vcam_running);
  EXPECT_TRUE(stats.vcam_connected);

  const Bgra blue{200, 40, 10, 255};
  Engine::Get().Attach(pipeline, 2);
  ASSERT_TRUE(Engine::Get().Send(2, 320, 192, blue));
  EXPECT_TRUE(Receives(device, [&](const tavio::camera::SampleBuffer& b) {
    return b.image->width == 160 && b.image->height == 96 && PixelOf(b, 80, 48) == blue;
  }));

  // The same size again changes nothing; a new one restarts the session at that size.
  SetSize(pipeline, 160, 96);
  EXPECT_EQ(device.input_source.starts, 1);
  SetSize(pipeline, 96, 96);
  EXPECT_TRUE(Eventually([&] { return device.input_source.stops == 1 && device.input_source.starts == 2; }));
  ASSERT_TRUE(Engine::Get().Send(2, 320, 192, blue));
  EXPECT_TRUE(Receives(device, [&](const tavio::camera::SampleBuffer& b) {
    return b.image->width == 96 && b.image->height == 96 && PixelOf(b, 48, 48) == blue;
  }));

  pipeline.StopVirtualCamera();
  EXPECT_TRUE(Eventually([&] { return device.input_source.stops == 2; }));
  stats = pipeline.stats();
  EXPECT_FALSE(stats.vcam_running);
  EXPECT_FALSE(stats.vcam_connected);
  // No longer wanted: a new size does not bring the session back.
  SetSize(pipeline, 128, 64);
  EXPECT_EQ(device.input_source.starts, 2);
  EXPECT_FALSE(pipeline.virtual_camera_status().running);
  Engine::Get().Detach(pipeline, 2);
}

TEST_F(PipelineVirtualCameraTest, PlaceholderOrBlackWhileTheCameraRunsWithoutFrames) {
  struct Case {
    bool has_placeholder;
  };
  const Bgra black{0, 0, 0, 255};
  for (const Case& c : {Case{true}, Case{false}}) {
    ServedDevice device(kId, kName);
    Pipeline pipeline({}, "/nonexistent/tavio-camera");
    PreviewWatch watch(pipeline);
    SetSize(pipeline, 128, 64);
    // R, G, B, A in: the placeholder is a 2 x 2 picture of one colour.
    const std::vector<uint8_t> rgba{10, 120, 230, 255, 10, 120, 230, 255, 10, 120, 230, 255, 10, 120, 230, 255};
    if (c.has_placeholder) pipeline.SetPlaceholder(rgba, 2, 2);
    Engine::Get().Attach(pipeline, 4);  // attached but silent
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(watch.frames(), 0);  // nothing is sent while the camera is off
    std::string error;
    ASSERT_TRUE(pipeline.StartVirtualCamera(&error)) << error;
    ASSERT_TRUE(testframes::WaitFor([&] { return watch.frames() >= 3; }));  // sent again and again
    // Fitted: a square picture in the middle 64 columns, black bars beside it.
    const Bgra centre = c.has_placeholder ? Bgra{230, 120, 10, 255} : black;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Receives(device, [&](const tavio::camera::SampleBuffer& b) {
        return b.image->width == 128 && b.image->height == 64 && PixelOf(b, 64, 32) == centre &&
               PixelOf(b, 5, 32) == black && PixelOf(b, 122, 32) == black;
      }));
    }
    const Image preview = watch.Latest();
    EXPECT_EQ(testframes::PixelAt(preview, 64, 32), centre);
    pipeline.StopVirtualCamera();
    const int frames = watch.frames();
    std::this_thread::sleep_for(600ms);
    EXPECT_LE(watch.frames(), frames + 1);  // at most one already on its way
    Engine::Get().Detach(pipeline, 4);
  }
}

}  // namespace
