// The virtual camera client against devices served in-process by the real camera service: what
// reaches the input stream, which device is chosen, sessions, and the client count.
#include <gtest/gtest.h>

#include <cstring>

#include "camera_test_support.h"
#include "tavio/camera/sample_buffer.h"
#include "virtual_camera.h"

namespace {

using tavio::Image;
using tavio::VirtualCamera;
using vcamtest::Eventually;
using vcamtest::ServedDevice;
using namespace std::chrono_literals;

const std::string kId(tavio::camera::Tavio::deviceID);
const std::string kName(tavio::camera::kDeviceName);

// Every pixel different, so that a row put in the wrong place shows.
Image Pattern(int32_t width, int32_t height, uint8_t seed) {
  Image image;
  image.Resize(width, height);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7 + seed + i / 251);
  return image;
}

bool SameImage(const tavio::camera::SampleBuffer& got, const Image& sent) {
  const auto& pb = *got.image;
  if (pb.width != sent.width || pb.height != sent.height || pb.pixelFormat != tavio::camera::kPixelFormatBGRA) {
    return false;
  }
  for (int32_t y = 0; y < sent.height; ++y) {
    if (std::memcmp(pb.data + static_cast<size_t>(y) * pb.stride, sent.row(y), static_cast<size_t>(sent.width) * 4) !=
        0) {
      return false;
    }
  }
  return true;
}

class VirtualCameraTest : public vcamtest::PrivateRuntime {
 protected:
  // Waits for what the client pushed to arrive, then takes it.
  static std::optional<tavio::camera::SampleBuffer> Arrived(ServedDevice& device, size_t expected_queued = 1) {
    if (!Eventually([&] { return device.Queued() >= expected_queued; })) return std::nullopt;
    return device.Consume();
  }
};

TEST_F(VirtualCameraTest, PushesFramesOfTheSessionSizeRowByRowWithTheHostTime) {
  ServedDevice device(kId, kName);
  VirtualCamera camera({}, "/nonexistent/tavio-camera");
  EXPECT_TRUE(camera.Load());
  ASSERT_TRUE(camera.Start(64, 36));
  EXPECT_TRUE(camera.running());
  EXPECT_EQ(device.input_source.starts, 1);
  EXPECT_EQ(device.output_source.starts, 0);

  const Image first = Pattern(64, 36, 1);
  const uint64_t before = tavio::camera::hostTimeNs();
  camera.Send(first);
  const auto got = Arrived(device);
  ASSERT_TRUE(got && got->image);
  EXPECT_TRUE(SameImage(*got, first));
  EXPECT_GE(got->hostTimeNs, before);
  EXPECT_LE(got->hostTimeNs, tavio::camera::hostTimeNs());

  // A running session keeps its size: starting again changes nothing, and frames of the new
  // size are dropped while those of the session's size still go through.
  EXPECT_TRUE(camera.Start(128, 72));
  EXPECT_EQ(camera.width, 64);
  EXPECT_EQ(camera.height, 36);
  EXPECT_EQ(device.input_source.starts, 1);
  camera.Send(Pattern(128, 72, 2));
  const Image third = Pattern(64, 36, 3);
  camera.Send(third);
  const auto next = Arrived(device);
  ASSERT_TRUE(next && next->image);
  EXPECT_TRUE(SameImage(*next, third));
  EXPECT_FALSE(device.Consume().has_value());
}

TEST_F(VirtualCameraTest, AFullQueueDropsTheNewestFrame) {
  ServedDevice device(kId, kName);
  VirtualCamera camera({}, "/nonexistent/tavio-camera");
  ASSERT_TRUE(camera.Start(64, 36));
  const std::vector<Image> frames{Pattern(64, 36, 10), Pattern(64, 36, 20), Pattern(64, 36, 30)};
  for (const Image& frame : frames) camera.Send(frame);  // nothing is taken off meanwhile
  ASSERT_TRUE(Eventually([&] { return device.Queued() == 2; }));
  std::this_thread::sleep_for(200ms);  // room for a third frame to arrive if one had been sent
  EXPECT_EQ(device.Queued(), 2u);
  const auto a = device.Consume();
  const auto b = device.Consume();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(SameImage(*a, frames[0]));
  EXPECT_TRUE(SameImage(*b, frames[1]));
}

TEST_F(VirtualCameraTest, StopEndsTheSessionOnceAndIsHarmlessAgain) {
  ServedDevice device(kId, kName);
  VirtualCamera camera({}, "/nonexistent/tavio-camera");
  camera.Stop();  // no session yet
  ASSERT_TRUE(camera.Start(64, 36));
  camera.Stop();
  EXPECT_FALSE(camera.running());
  EXPECT_EQ(camera.width, 0);
  EXPECT_EQ(camera.height, 0);
  EXPECT_TRUE(Eventually([&] { return device.input_source.stops == 1; }));
  camera.Stop();
  camera.Send(Pattern(64, 36, 1));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(device.input_source.stops, 1);
  EXPECT_EQ(device.Queued(), 0u);

  // A new session on the same device.
  ASSERT_TRUE(camera.Start(32, 16));
  const Image frame = Pattern(32, 16, 5);
  camera.Send(frame);
  const auto got = Arrived(device);
  ASSERT_TRUE(got && got->image);
  EXPECT_TRUE(SameImage(*got, frame));
  EXPECT_EQ(device.input_source.starts, 2);
}

TEST_F(VirtualCameraTest, ChoosesTheDeviceByUniqueIdBeforeName) {
  struct Served {
    std::string id, name;
    int streams;
  };
  struct Case {
    const char* what;
    std::vector<Served> devices;
    int chosen;  // index into devices; -1: none is found
    bool starts;
  };
  // "0000-..." sorts before the unique ID, so a name match would be seen first.
  const std::vector<Case> cases{
      {"unique ID wins over an earlier name", {{"0000-OTHER", kName, 2}, {kId, "Another Camera", 2}}, 1, true},
      {"by name when no ID matches", {{"0000-OTHER", kName, 2}}, 0, true},
      {"neither", {{"0000-OTHER", "Another Camera", 2}}, -1, false},
      {"nothing served", {}, -1, false},
      {"found, but no input stream", {{kId, kName, 1}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<ServedDevice>> served;
    for (const Served& s : c.devices) served.push_back(std::make_unique<ServedDevice>(s.id, s.name, s.streams));
    VirtualCamera camera({}, "/nonexistent/tavio-camera");
    EXPECT_EQ(camera.IsRegistered(), c.chosen >= 0);
    EXPECT_EQ(camera.Start(64, 36), c.starts);
    EXPECT_EQ(camera.running(), c.starts);
    for (size_t i = 0; i < served.size(); ++i) {
      EXPECT_EQ(served[i]->input_source.starts.load(), c.starts && static_cast<int>(i) == c.chosen ? 1 : 0) << i;
    }
    if (!c.starts) {
      EXPECT_EQ(camera.width, 0);
    }
  }
}

TEST_F(VirtualCameraTest, ConnectedFollowsTheClientCountWithOrWithoutASession) {
  struct Case {
    std::optional<std::string> clients;
    bool connected;
  };
  const std::vector<Case> cases{{"2", true}, {"1", true}, {"0", false}, {"-1", false}, {"many", false},
                                {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clients.value_or("(missing)"));
    ServedDevice device(kId, kName);
    device.device_source.clients = c.clients;
    VirtualCamera camera({}, "/nonexistent/tavio-camera");
    EXPECT_EQ(camera.connected(), c.connected);
    ASSERT_TRUE(camera.Start(64, 36));
    EXPECT_EQ(camera.connected(), c.connected);
  }
  VirtualCamera without_device({}, "/nonexistent/tavio-camera");
  EXPECT_FALSE(without_device.connected());
}

TEST_F(VirtualCameraTest, ADeviceThatGoesAndComesBackIsReconnectedAtTheWantedSize) {
  auto device = std::make_unique<ServedDevice>(kId, kName);
  device->device_source.clients = "1";
  VirtualCamera camera({}, "/nonexistent/tavio-camera");
  ASSERT_TRUE(camera.Start(64, 36));
  EXPECT_TRUE(camera.connected());

  // Gone: noticed without a frame being sent, and frames meanwhile are dropped.
  device.reset();
  EXPECT_TRUE(Eventually([&] { return !camera.running() && !camera.connected() && !camera.registered(); }));
  camera.Send(Pattern(64, 36, 1));
  EXPECT_TRUE(camera.active());

  // Back, with a new size asked for while it was away: the session returns at that size by itself.
  camera.Resize(48, 24);
  device = std::make_unique<ServedDevice>(kId, kName);
  device->device_source.clients = "1";
  EXPECT_TRUE(Eventually([&] { return camera.running() && camera.connected() && camera.registered(); }));
  EXPECT_EQ(device->input_source.starts, 1);
  const Image frame = Pattern(48, 24, 9);
  camera.Send(frame);
  const auto got = Arrived(*device);
  ASSERT_TRUE(got && got->image);
  EXPECT_TRUE(SameImage(*got, frame));

  camera.Stop();
  EXPECT_TRUE(Eventually([&] { return device->input_source.stops == 1; }));
  EXPECT_FALSE(camera.active());
}

TEST_F(VirtualCameraTest, ExtensionPathIsBesideTheRunningExecutable) {
  VirtualCamera camera;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(camera.extension_path,
            (exe.parent_path().parent_path() / "libexec" / "tavio" / "tavio-camera").string());
  EXPECT_TRUE(std::filesystem::equivalent(camera.extension_path, TAVIO_CAMERA_EXTENSION));
  EXPECT_EQ(VirtualCamera({}, "/elsewhere/tavio-camera").extension_path, "/elsewhere/tavio-camera");
}

}  // namespace
