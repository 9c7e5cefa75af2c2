// The camera service over real Unix sockets and shared memory: device lookup, streams,
// properties, the input stream's buffer queue, start and stop, and clients that go away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>

#include "../../tests/support/runtime_dir_fixture.h"
#include "../src/wire.h"
#include "tavio/camera/device_client.h"
#include "tavio/camera/extension_log.h"
#include "tavio/camera/provider.h"
#include "tavio/camera/runtime_dir.h"

namespace tavio::camera {
namespace {

using namespace std::chrono_literals;

// Stand-ins for the extension's sources: they record what the service asks of them.
struct RecordingStream : ExtensionStreamSource {
  std::vector<Size> streamFormats() const override { return {kFormats.begin(), kFormats.end()}; }
  // A key without a value is left out rather than returned empty, so a test can ask for an absent
  // key and still compare whole maps.
  Properties streamProperties(const PropertyKeys& keys) override {
    Properties out;
    for (const auto& k : keys)
      if (values.count(k)) out[k] = values.at(k);
    return out;
  }
  // Merges into what is stored: keys that v does not mention keep their earlier values.
  void setStreamProperties(const Properties& v) override {
    for (const auto& [k, value] : v) values[k] = value;
  }
  // Keeps a copy of whoever asked last. Tests use it to address that client's queue on the
  // provider side, because a DeviceConnection does not expose its client id.
  bool authorizedToStartStream(const Client& c) override {
    client = c;
    return true;
  }
  void startStream() override { ++starts; }
  void stopStream() override { ++stops; }
  std::map<std::string, PropertyValue> values;
  // Atomic because the service's thread counts while the test's thread polls the totals.
  std::atomic<int> starts{0}, stops{0};
  Client client;
};

// Answers device property requests and can hold the service's thread while it does so. The order
// is closeGate, then a property request from another thread, then waitUntilHeld, and finally
// openGate. One mutex guards both flags, and one condition variable carries both signals: held to
// the test, and open to the service.
struct RecordingDevice : ExtensionDeviceSource {
  Properties deviceProperties(const PropertyKeys& keys) override {
    {
      // A closed gate holds the service's thread here, so that messages pile up unread.
      std::unique_lock lock(gateLock);
      // With the gate open, held becomes false and the wait below returns at once, so ordinary
      // requests pass straight through.
      held = !gateOpen;
      gateChanged.notify_all();
      gateChanged.wait(lock, [&] { return gateOpen; });
      held = false;
    }
    Properties out;
    if (asks(keys, Tavio::clientsProperty)) out[std::string(Tavio::clientsProperty)] = std::string("3");
    return out;
  }
  void setDeviceProperties(const Properties&) override {}
  void closeGate() {
    std::lock_guard lock(gateLock);
    gateOpen = false;
  }
  // Returns false when no property request reached the closed gate within ten seconds, so a stuck
  // test fails instead of hanging.
  bool waitUntilHeld() {
    std::unique_lock lock(gateLock);
    return gateChanged.wait_for(lock, std::chrono::seconds(10), [&] { return held; });
  }
  void openGate() {
    std::lock_guard lock(gateLock);
    gateOpen = true;
    gateChanged.notify_all();
  }
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool gateOpen = true;
  bool held = false;
};

// Admits every client and counts departures, which tests compare with a baseline to learn that the
// service has noticed one.
struct AcceptingProvider : ExtensionProviderSource {
  bool connect(const Client&) override { return true; }
  void disconnect(const Client&) override { ++disconnects; }
  Properties providerProperties(const PropertyKeys& keys) override {
    Properties out;
    if (asks(keys, property::manufacturer)) out[std::string(property::manufacturer)] = std::string("Tavio");
    return out;
  }
  void setProviderProperties(const Properties&) override {}
  std::atomic<int> disconnects{0};
};

// One served device with an output and an input stream.
struct ServedDevice {
  // Both streams are added before the device is published and the service started, so a client
  // that finds the socket sees the full list. The output goes in first, and the listing test
  // depends on that order. EXPECT is used because the ASSERT macros return from the function,
  // which a constructor does not allow.
  ServedDevice(std::string id, std::string name) {
    device = std::make_shared<ExtensionDevice>(name, id, deviceSource);
    output = std::make_shared<ExtensionStream>(std::string(kSourceStreamName), std::string(Tavio::sourceStreamID),
                                               StreamDirection::source, outputSource);
    input = std::make_shared<ExtensionStream>(std::string(kSinkStreamName), std::string(Tavio::sinkStreamID),
                                              StreamDirection::sink, inputSource);
    std::string error;
    EXPECT_TRUE(device->addStream(output, &error)) << error;
    EXPECT_TRUE(device->addStream(input, &error)) << error;
    provider = std::make_unique<ExtensionProvider>(providerSource);
    EXPECT_TRUE(provider->addDevice(device, &error)) << error;
    EXPECT_TRUE(provider->startService(&error)) << error;
  }
  AcceptingProvider providerSource;
  RecordingDevice deviceSource;
  RecordingStream outputSource, inputSource;
  std::shared_ptr<ExtensionDevice> device;
  std::shared_ptr<ExtensionStream> output, input;
  // Declared last and so destroyed first, while the sources and streams that it reaches by
  // reference or through the device still exist.
  std::unique_ptr<ExtensionProvider> provider;
};

// Polls about every 2 ms. The condition may run many times, so it must bear repeating; some
// callers use that to read incoming messages on each pass.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = 3000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return condition();
}

// The completion runs before consumeSampleBuffer returns, so capturing a local by reference is
// enough. The result is empty when nothing is queued or the client has no queue.
std::optional<SampleBuffer> consumeNow(ExtensionStream& stream, const Client& client) {
  std::optional<SampleBuffer> got;
  stream.consumeSampleBuffer(client, [&](std::optional<SampleBuffer> b, uint64_t, const std::string&) { got = b; });
  return got;
}

class CameraService : public testing::PrivateRuntimeDir {
 protected:
  // Returns null after a recorded failure, since ASSERT cannot be used in a function that returns
  // a value. Callers must check the result before using it.
  std::unique_ptr<DeviceConnection> connect() {
    auto entry = findDevice();
    EXPECT_TRUE(entry.has_value());
    if (!entry) return nullptr;
    std::string error;
    auto c = DeviceConnection::open(*entry, &error);
    EXPECT_TRUE(c) << error;
    return c;
  }
  // Fills a pool buffer with one value in every byte and enqueues it.
  static bool push(DeviceConnection& c, uint8_t value, int32_t w = 64, int32_t h = 32) {
    // False here means that the pool had no free buffer, while false from enqueue below means that
    // the frame was not sent. A true result says only that it was sent, not that the extension
    // accepted it.
    auto buffer = c.takeBuffer(w, h);
    if (!buffer) return false;
    std::memset(buffer->data, value, buffer->size);
    return c.enqueue(Tavio::sinkStreamID, buffer, hostTimeNs());
  }
};

TEST_F(CameraService, FindsTheDeviceByUniqueIDBeforeName) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> devices;  // unique ID, name
    std::string expectedID;                                    // empty: none found
  };
  const std::string id(Tavio::deviceID), name(kDeviceName);
  // "0000-..." sorts before the real ID, so a name match would come first if names counted first.
  const std::vector<Case> cases{
      {{{"0000-OTHER", name}, {id, "Some Other Camera"}}, id},
      {{{"0000-OTHER", name}}, "0000-OTHER"},
      {{{"0000-OTHER", "Some Other Camera"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case's providers are gone before the next case serves
    // the same IDs again.
    std::vector<std::unique_ptr<ServedDevice>> served;
    for (const auto& [deviceID, deviceName] : c.devices) served.push_back(std::make_unique<ServedDevice>(deviceID, deviceName));
    // Called with its defaults, the real unique ID and the real name. In the first case one device
    // matches by name and the other by ID, and the ID must win; in the second only the name
    // matches, and it is enough.
    auto found = findDevice();
    if (c.expectedID.empty()) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->deviceID, c.expectedID);
    }
  }
}

TEST_F(CameraService, ListsTheOutputStreamFirstAndTheInputStreamSecond) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->entry().localizedName, kDeviceName);
  std::vector<StreamInfo> streams;
  std::string error;
  ASSERT_TRUE(c->streams(&streams, &error)) << error;
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].streamID, Tavio::sourceStreamID);
  EXPECT_EQ(streams[0].localizedName, "Tavio Camera.Video");
  EXPECT_EQ(streams[0].direction, StreamDirection::source);
  EXPECT_EQ(streams[1].streamID, Tavio::sinkStreamID);
  EXPECT_EQ(streams[1].localizedName, "Tavio Camera.Input");
  EXPECT_EQ(streams[1].direction, StreamDirection::sink);
  // Spelled out rather than taken from kFormats, so a reordering there fails here. The position is
  // the format index that clients set: index 3, for example, means 854 by 480.
  const std::vector<Size> five{{1280, 720}, {1920, 1080}, {640, 360}, {854, 480}, {3840, 2160}};
  EXPECT_EQ(streams[0].formats, five);
  EXPECT_EQ(streams[1].formats, five);
}

TEST_F(CameraService, CarriesPropertiesOfEveryKindToAndFromEachObject) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  std::string error;
  // One value of each kind used here, an integer, a string and a duration, so each encoding makes
  // the trip in both directions.
  Properties set;
  set["activeFormatIndex"] = int64_t(3);
  set["label"] = std::string("text value");
  set["frameDuration"] = Duration{1, 30};
  ASSERT_TRUE(c->setProperties(Tavio::sinkStreamID, set, &error)) << error;
  Properties got;
  ASSERT_TRUE(c->properties(Tavio::sinkStreamID, {"activeFormatIndex", "label", "frameDuration", "absent"}, &got, &error));
  EXPECT_EQ(got, set);  // "absent" has no value and is left out

  // Device and provider properties come from other sources than the stream's, so these two
  // requests show that the object ID picks the right one.
  ASSERT_TRUE(c->properties(Tavio::deviceID, {std::string(Tavio::clientsProperty)}, &got, &error));
  EXPECT_EQ(std::get<std::string>(got.at(std::string(Tavio::clientsProperty))), "3");
  ASSERT_TRUE(c->properties("", {"manufacturer"}, &got, &error));
  EXPECT_EQ(std::get<std::string>(got.at("manufacturer")), "Tavio");

  EXPECT_FALSE(c->properties("NO-SUCH-OBJECT", {"model"}, &got, &error));
  // The message has to name the object that was asked for, not merely report a failure.
  EXPECT_NE(error.find("NO-SUCH-OBJECT"), std::string::npos);
}

TEST_F(CameraService, PushesPropertyChangesToConnectedClients) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  // A plain string is enough: the listener runs on this thread, from inside the queueCount call
  // below.
  std::string seen;
  c->setPropertyListener([&](const std::string& object, const Properties& values) {
    if (object == Tavio::deviceID) seen = std::get<std::string>(values.at(std::string(Tavio::clientsProperty)));
  });
  Properties changed;
  changed[std::string(Tavio::clientsProperty)] = std::string("1");
  served.device->notifyPropertiesChanged(changed);
  // The push arrives at its own time, and the listener is called only while the connection is
  // being used, so each pass has to touch the connection.
  EXPECT_TRUE(eventually([&] {
    c->queueCount();  // reads what has arrived
    return seen == "1";
  }));
}

TEST_F(CameraService, AFullQueueRefusesTheNewestFrameAtOnce) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  std::string error;
  // Needed before any push, because the extension refuses frames from a client that has not
  // started the stream.
  ASSERT_TRUE(c->startStream(Tavio::sinkStreamID, &error)) << error;
  EXPECT_EQ(c->queueCapacity(), 2);
  EXPECT_TRUE(push(*c, 1));
  EXPECT_TRUE(push(*c, 2));
  // Both frames still count because nothing has consumed them yet. The client refuses the third
  // push from this count, without asking the extension.
  EXPECT_EQ(c->queueCount(), 2);
  auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(push(*c, 3));  // refused, not waited for
  // The bound is generous for a slow machine, yet stays below the two seconds that a request would
  // wait for an answer.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  const Client client = served.inputSource.client;
  // Enqueueing has no reply, so the test waits until both frames have reached the provider's
  // queue. Without this, consumeNow could find it empty.
  ASSERT_TRUE(eventually([&] { return served.input->queuedCount(client) == 2; }));

  // The two queued frames are the first two, oldest first: the newest was the one dropped.
  auto first = consumeNow(*served.input, client);
  ASSERT_TRUE(first && first->image);
  EXPECT_EQ(first->image->data[0], 1);
  EXPECT_EQ(first->image->width, 64);
  // 64 pixels at 4 bytes each make 256 bytes a row, with no padding.
  EXPECT_EQ(first->image->stride, 64 * 4);
  // The client's count falls only when it reads the extension's message that a frame was taken. A
  // push before that could still be refused as a third frame.
  ASSERT_TRUE(eventually([&] { return c->queueCount() == 1; }));
  EXPECT_TRUE(push(*c, 4));
  ASSERT_TRUE(eventually([&] { return served.input->queuedCount(client) == 2; }));
  // Frame 2 was already waiting and frame 4 joined behind it, so they come out in that order.
  // Frame 3 was never sent.
  auto second = consumeNow(*served.input, client);
  auto third = consumeNow(*served.input, client);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->image->data[0], 2);
  EXPECT_EQ(third->image->data[0], 4);
  EXPECT_FALSE(consumeNow(*served.input, client).has_value());
}

TEST_F(CameraService, TheExtensionRefusesOverflowEvenFromAClientThatDoesNotCount) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  // An id chosen by the test, used directly on the stream. No socket client is involved, so the
  // client's own counting cannot hide the limit on the provider side.
  Client client{42, 0};
  // Empty hooks are allowed: the stream tests each one before calling it.
  served.input->openQueue(client, {});
  auto frame = [] { return SampleBuffer{makePixelBuffer(4, 4), 1}; };
  EXPECT_TRUE(served.input->enqueue(client, frame()));
  EXPECT_TRUE(served.input->enqueue(client, frame()));
  // Two frames fill the queue, since kSinkBufferQueueSize is 2. The third is turned away and the
  // first two stay as they are.
  EXPECT_FALSE(served.input->enqueue(client, frame()));
  EXPECT_EQ(served.input->queuedCount(client), 2u);
}

TEST_F(CameraService, AWaitingConsumerIsWokenByTheNextFrameOnce) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  Client client{42, 0};
  served.input->openQueue(client, {});
  auto frame = [] { return SampleBuffer{makePixelBuffer(4, 4), 1}; };
  // No atomic is needed, because each call in this test, the callback included, runs on the test's
  // own thread.
  int woken = 0;
  served.input->whenQueued(client, [&] { ++woken; });
  EXPECT_EQ(woken, 0);  // nothing queued yet
  ASSERT_TRUE(served.input->enqueue(client, frame()));
  EXPECT_EQ(woken, 1);  // by the enqueue itself, before it returned
  ASSERT_TRUE(served.input->enqueue(client, frame()));
  EXPECT_EQ(woken, 1);  // a waiter is called once
  // With a frame waiting already it is called at once.
  served.input->whenQueued(client, [&] { ++woken; });
  // Two frames are queued at this point. The callback ran inside whenQueued and was not stored as
  // a waiter.
  EXPECT_EQ(woken, 2);
}

TEST_F(CameraService, AClosedQueueDropsItsWaiterUncalled) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  Client client{42, 0};
  served.input->openQueue(client, {});
  int woken = 0;
  served.input->whenQueued(client, [&] { ++woken; });
  served.input->closeQueue(client);
  // Reopening under the same id is what makes the test tell: a waiter that had survived the close
  // would be called by the enqueue below.
  served.input->openQueue(client, {});
  ASSERT_TRUE(served.input->enqueue(client, SampleBuffer{makePixelBuffer(4, 4), 1}));
  EXPECT_EQ(woken, 0);
  Client stranger{43, 0};  // no queue: nothing to wait for
  // Client 43 never opened a queue, so the callback is dropped rather than kept for later.
  served.input->whenQueued(stranger, [&] { ++woken; });
  EXPECT_EQ(woken, 0);
}

TEST_F(CameraService, StartAndStopAreIdempotentPerClient) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  std::string error;
  EXPECT_TRUE(c->stopStream(Tavio::sinkStreamID, &error)) << error;  // never started: nothing happens
  // The counters are read right after the reply, without polling, so these checks also need the
  // service to call the source before it answers.
  EXPECT_EQ(served.inputSource.stops, 0);
  EXPECT_TRUE(c->startStream(Tavio::sinkStreamID, &error));
  EXPECT_TRUE(c->startStream(Tavio::sinkStreamID, &error));
  // The second start succeeds for the client but does not reach the source again.
  EXPECT_EQ(served.inputSource.starts, 1);
  EXPECT_TRUE(c->stopStream(Tavio::sinkStreamID, &error));
  EXPECT_TRUE(c->stopStream(Tavio::sinkStreamID, &error));
  EXPECT_EQ(served.inputSource.stops, 1);
  EXPECT_TRUE(c->startStream(Tavio::sinkStreamID, &error));
  // A stop really ends the stream, so a later start counts as a new one and takes the total from 1
  // to 2.
  EXPECT_EQ(served.inputSource.starts, 2);

  // Readers start the output stream through PipeWire, never over the socket.
  EXPECT_FALSE(c->startStream(Tavio::sourceStreamID, &error));
  // The refusal has to come before the source is asked to start, not after.
  EXPECT_EQ(served.outputSource.starts, 0);
  EXPECT_FALSE(c->startStream("NO-SUCH-STREAM", &error));
}

TEST_F(CameraService, FramesAreRefusedUntilTheInputStreamIsStarted) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto c = connect();
  ASSERT_TRUE(c);
  // True because the client has room in its own count and the send goes through. The refusal can
  // only show up later, since enqueue has no reply.
  EXPECT_TRUE(push(*c, 7));  // sent; the extension refuses and hands it back
  // The refused frame must stop counting on the client's side too, or two such frames would fill
  // its queue for good.
  EXPECT_TRUE(eventually([&] { return c->queueCount() == 0; }));
  EXPECT_EQ(served.input->queuedCount(served.inputSource.client), 0u);
}

TEST_F(CameraService, AClientThatDisconnectsMidFrameLeavesTheServiceWorking) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  // Declared outside the block so that the frame outlives the connection that sent it.
  std::optional<SampleBuffer> held;
  int disconnectsBefore = 0;
  {
    auto c = connect();
    ASSERT_TRUE(c);
    std::string error;
    ASSERT_TRUE(c->startStream(Tavio::sinkStreamID, &error));
    ASSERT_TRUE(push(*c, 9));
    // A second frame only half written when the client goes.
    auto half = c->takeBuffer(64, 32);
    ASSERT_TRUE(half);
    // Writes 4096 of the 8192 bytes. The service checks a frame's shape and memory but not its
    // pixels, so the half-filled frame is queued like any other.
    std::memset(half->data, 5, half->size / 2);
    ASSERT_TRUE(c->enqueue(Tavio::sinkStreamID, half, hostTimeNs()));
    Client client = served.inputSource.client;
    ASSERT_TRUE(eventually([&] { return served.input->queuedCount(client) == 2; }));
    // Takes the frame filled with 9 and leaves the half-written one in the queue, so the departure
    // meets both cases: a frame in use and a frame still waiting.
    held = consumeNow(*served.input, client);
    ASSERT_TRUE(held && held->image);
    // Read as the last step before the connection is destroyed, so departures already counted do
    // not disturb the comparison below.
    disconnectsBefore = served.providerSource.disconnects;
  }
  // The departure counts as a stop, and the frame not yet taken is dropped.
  EXPECT_TRUE(eventually([&] { return served.inputSource.stops == 1 && served.providerSource.disconnects == disconnectsBefore + 1; }));
  // Closing the client's queue removes it, and a client without a queue counts as holding 0
  // frames.
  EXPECT_EQ(served.input->queuedCount(served.inputSource.client), 0u);
  // A frame taken before the client went stays readable.
  EXPECT_EQ(held->image->data[held->image->stride * held->image->height - 1], 9);
  // Gives up the last reference before the next client arrives.
  held.reset();

  auto next = connect();
  ASSERT_TRUE(next);
  std::string error;
  ASSERT_TRUE(next->startStream(Tavio::sinkStreamID, &error)) << error;
  ASSERT_TRUE(push(*next, 11));
  // The source now holds the new client's identity, so this looks at the new queue, not at the one
  // that was dropped.
  ASSERT_TRUE(eventually([&] { return served.input->queuedCount(served.inputSource.client) == 1; }));
  EXPECT_EQ(consumeNow(*served.input, served.inputSource.client)->image->data[0], 11);
}

// Writes raw datagrams to the device socket, as a broken or hostile client would.
int rawConnect(const std::string& path) {
  // A sequenced-packet socket keeps message borders, so each send arrives as one whole message, as
  // the wire format expects.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy leaves out the last byte, so the path always ends in a
  // zero.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  return fd;
}

// One message from a raw connection, waiting up to five seconds; none when nothing came.
std::optional<std::string> rawNext(int fd) {
  pollfd p{fd, POLLIN, 0};
  // The wait is bounded here, so the receive below is told not to wait. A closed peer also wakes
  // poll, and then the result is none, just as after five silent seconds.
  if (poll(&p, 1, 5000) <= 0) return std::nullopt;
  std::string message;
  int received = -1;
  if (wire::receive(fd, &message, &received, false) != wire::Received::message) return std::nullopt;
  // A descriptor that came along would otherwise stay open and upset the tests that compare
  // descriptor lists.
  if (received >= 0) close(received);
  return message;
}

// Sends a request and reads up to its reply: whether it succeeded, and the error text.
std::pair<bool, std::string> rawRequest(int fd, wire::Type type, const std::string& streamID) {
  // Shared by all raw connections and started at 1000, so these ids stay apart from the 0 and 1
  // that tests write by hand.
  static uint32_t next = 1000;
  const uint32_t id = next++;
  wire::Writer w(type, id);
  w.str(streamID);
  if (!wire::send(fd, w.take())) return {false, "not sent"};
  while (auto message = rawNext(fd)) {
    wire::Reader r(*message);
    // Anything else that arrives first, such as a pushed message or an older reply, is read and
    // thrown away, so a test cannot look for it afterwards.
    if (wire::Type(r.u32()) != wire::Type::reply || r.u32() != id) continue;
    // After type and request id, a reply carries a status, where 1 means success, and then the
    // text.
    bool ok = r.u32() == 1;
    return {ok, r.str()};
  }
  return {false, "no reply"};
}

// Memory the way the client makes it, sealed against shrinking unless told otherwise.
int frameMemory(const char* name, size_t size, bool sealed = true) {
  // Without MFD_ALLOW_SEALING the kernel refuses to add seals to the memory later.
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  // The size must be set before sealing, because the grow seal forbids enlarging the memory
  // afterwards.
  EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
  if (sealed) {
    // The shrink seal is the one that matters to a reader: it keeps the mapped pages from being
    // cut away beneath it. The last seal stops the set from being changed.
    EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
  }
  return fd;
}

// Builds an enqueue message by hand so that each field can be wrong on its own. The caller keeps
// its descriptor and may close it after the send, because the message carries its own reference to
// the memory. True means sent, not accepted.
bool rawEnqueue(int fd, uint32_t bufferID, int32_t width, int32_t height, int32_t stride, int memory,
                uint32_t format = kPixelFormatBGRA) {
  // The request id is 0 because an enqueue gets no reply to match.
  wire::Writer w(wire::Type::enqueue, 0);
  w.str(Tavio::sinkStreamID);
  w.u32(bufferID);
  w.i32(width);
  w.i32(height);
  w.i32(stride);
  w.u32(format);
  w.u64(1);
  return wire::send(fd, w.take(), memory);
}

// Waits for the extension to say it no longer reads that buffer.
bool awaitReleased(int fd, uint32_t bufferID) {
  while (auto message = rawNext(fd)) {
    wire::Reader r(*message);
    if (wire::Type(r.u32()) != wire::Type::released) continue;
    // Skips the request id in the header; the next field is the buffer's ID.
    r.u32();
    if (r.u32() == bufferID) return true;
  }
  return false;
}

// Shared memory of ours that is still mapped, by the name it was made with.
size_t mappingsNamed(const std::string& name) {
  // Client and service share this process in the tests, so mappings made by the service show up
  // here too.
  std::ifstream maps("/proc/self/maps");
  size_t count = 0;
  // Matches the start of the name, so a name that begins with another one would be counted with
  // it.
  for (std::string line; std::getline(maps, line);) count += line.find("/memfd:" + name) != std::string::npos;
  return count;
}

// Descriptors the process holds, by number.
std::vector<int> openDescriptors() {
  // The list includes the descriptor that the directory walk itself opens. The kernel hands out
  // the lowest free number, so two calls with the same files open still give equal lists.
  std::vector<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    fds.push_back(std::stoi(entry.path().filename().string()));
  }
  // The directory gives no promise about order, and callers compare whole lists.
  std::sort(fds.begin(), fds.end());
  return fds;
}

TEST_F(CameraService, FramesOfAStartedStreamAreCheckedBeforeTheyAreQueued) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto entry = findDevice();
  ASSERT_TRUE(entry);
  int fd = rawConnect(entry->socketPath);
  // A truncated enqueue header is ignored; the stream then starts, so only the frame checks refuse.
  const char truncated[] = {7, 0, 0, 0, 0, 0};
  // Six bytes hold the type, 7 for enqueue, but only half of the request id. The start request
  // that follows succeeds on the same connection, so the short message did not end it.
  ASSERT_EQ(send(fd, truncated, sizeof(truncated), 0), ssize_t(sizeof(truncated)));
  auto [started, why] = rawRequest(fd, wire::Type::startStream, std::string(Tavio::sinkStreamID));
  ASSERT_TRUE(started) << why;
  const Client client = served.inputSource.client;

  enum class Memory { sealed, unsealed, none };
  struct Case {
    const char* what;
    Memory memory;
    size_t bytes;
    int32_t width, height, stride;
    uint32_t format;
    bool queued;
  };
  // 64 by 32 pixels at 4 bytes each, 8192 bytes.
  const size_t whole = 64 * 32 * 4;
  // Each refused case breaks a single rule and keeps the rest valid. The too-wide frame, for
  // example, has rows of 8200 * 4 = 32800 bytes and exactly the 65600 bytes that two rows need, so
  // only its width can be the reason.
  const std::vector<Case> cases{
      {"a well-formed frame", Memory::sealed, whole, 64, 32, 256, kPixelFormatBGRA, true},
      {"shrinkable memory", Memory::unsealed, whole, 64, 32, 256, kPixelFormatBGRA, false},
      {"memory smaller than the rows", Memory::sealed, whole / 2, 64, 32, 256, kPixelFormatBGRA, false},
      {"rows narrower than the width", Memory::sealed, whole, 64, 32, 128, kPixelFormatBGRA, false},
      {"another pixel format", Memory::sealed, whole, 64, 32, 256, fourCC("420v"), false},
      {"no width", Memory::sealed, whole, 0, 32, 256, kPixelFormatBGRA, false},
      {"a negative height", Memory::sealed, whole, 64, -32, 256, kPixelFormatBGRA, false},
      {"wider than any frame", Memory::sealed, size_t(8200) * 4 * 2, 8200, 2, 8200 * 4, kPixelFormatBGRA, false},
      {"a buffer whose memory never came", Memory::none, 0, 64, 32, 256, kPixelFormatBGRA, false},
  };
  // Each case uses a new ID, so memory from an earlier case cannot stand in. The last case relies
  // on this: its ID has never come with a descriptor.
  uint32_t bufferID = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int memory = c.memory == Memory::none ? -1 : frameMemory("tavio-checked", c.bytes, c.memory == Memory::sealed);
    ASSERT_TRUE(rawEnqueue(fd, bufferID, c.width, c.height, c.stride, memory, c.format));
    // The service has its own descriptor by way of the message, so closing ours does not take the
    // frame away.
    if (memory >= 0) close(memory);
    if (c.queued) {
      ASSERT_TRUE(eventually([&] { return served.input->queuedCount(client) == 1; }));
      // The frame lives only inside this block. Its end drops the last reference, which lets the
      // service report the buffer as released; held any longer, the wait below would fail.
      auto frame = consumeNow(*served.input, client);
      ASSERT_TRUE(frame && frame->image);
      EXPECT_EQ(frame->image->width, c.width);
    }
    EXPECT_TRUE(awaitReleased(fd, bufferID));  // refused at once, or let go once taken
    // For a refused frame the release message comes first, so by now the decision is made and an
    // empty queue proves the refusal.
    EXPECT_EQ(served.input->queuedCount(client), 0u);
    ++bufferID;
  }
  close(fd);
  EXPECT_TRUE(eventually([&] { return served.inputSource.stops == 1; }));
}

TEST_F(CameraService, AConnectionResetWithFramesInFlightLeavesNothingBehind) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto other = connect();
  ASSERT_TRUE(other);
  // Taken once the other client is connected and before the raw one is, so the list holds what
  // must remain and nothing that must go.
  const auto before = openDescriptors();
  int fd = rawConnect(findDevice()->socketPath);
  ASSERT_TRUE(rawRequest(fd, wire::Type::startStream, std::string(Tavio::sinkStreamID)).first);
  // A reply left unread makes our departure a reset rather than an orderly end.
  wire::Writer list(wire::Type::listStreams, 1);
  ASSERT_TRUE(wire::send(fd, list.take()));
  pollfd ready{fd, POLLIN, 0};
  // Waits until the reply has arrived but does not read it. Closing earlier could leave nothing
  // unread and give an orderly end instead.
  ASSERT_EQ(poll(&ready, 1, 5000), 1);

  // The service is held up elsewhere while frames and their memory arrive, then the client goes.
  served.deviceSource.closeGate();
  // The request blocks until the gate opens, so it needs its own thread. A connection belongs to
  // one thread at a time, so the test leaves this one alone until the join.
  std::thread blocked([&] {
    Properties values;
    std::string error;
    other->properties(Tavio::deviceID, {std::string(Tavio::clientsProperty)}, &values, &error);
  });
  // From here the service's thread is parked in the device source, so whatever is sent next stays
  // unread in the socket.
  ASSERT_TRUE(served.deviceSource.waitUntilHeld());
  // Four frames, each with its own memory, so several descriptors are in flight at once when the
  // connection ends.
  for (uint32_t id = 1; id <= 4; ++id) {
    int memory = frameMemory("tavio-in-flight", 64 * 32 * 4);
    EXPECT_TRUE(rawEnqueue(fd, id, 64, 32, 256, memory));
    close(memory);
  }
  close(fd);
  served.deviceSource.openGate();
  blocked.join();

  // The departure counts as a stop; its descriptors and memory are all let go.
  EXPECT_TRUE(eventually([&] { return served.inputSource.stops == 1; }));
  // Both are checked because a mapping outlives its descriptor: closing the one does not undo the
  // other.
  EXPECT_TRUE(eventually([&] { return openDescriptors() == before && mappingsNamed("tavio-in-flight") == 0; }));
  // Repeated outside the polling so that a failure prints the two lists instead of a bare false.
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(mappingsNamed("tavio-in-flight"), 0u);

  std::string error;
  // The start succeeds only if the lost client no longer holds the input stream.
  ASSERT_TRUE(other->startStream(Tavio::sinkStreamID, &error)) << error;
  ASSERT_TRUE(push(*other, 21));
  ASSERT_TRUE(eventually([&] { return served.input->queuedCount(served.inputSource.client) == 1; }));
  EXPECT_EQ(consumeNow(*served.input, served.inputSource.client)->image->data[0], 21);
}

TEST_F(CameraService, AClientThatBringsTooManyBuffersIsDisconnected) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  int fd = rawConnect(findDevice()->socketPath);
  ASSERT_TRUE(rawRequest(fd, wire::Type::startStream, std::string(Tavio::sinkStreamID)).first);
  // Every buffer up to the limit is mapped (two frames queue, the rest are refused as the queue is
  // full); the next one ends the connection.
  for (uint32_t id = 1; id <= kMaxBuffersPerClient + 1; ++id) {
    int memory = frameMemory("tavio-many", 64 * 32 * 4);
    ASSERT_TRUE(rawEnqueue(fd, id, 64, 32, 256, memory));
    close(memory);
  }
  size_t released = 0;
  // Ends when the connection closes, or after five seconds of silence. The check for closed below
  // tells the two apart.
  while (auto message = rawNext(fd)) {
    wire::Reader r(*message);
    released += wire::Type(r.u32()) == wire::Type::released;
  }
  std::string rest;
  int none = -1;
  EXPECT_EQ(wire::receive(fd, &rest, &none, false), wire::Received::closed);
  // 16 buffers were admitted and 2 of them are still queued, which leaves 14 refused and released.
  // The 17th gets no release message, only the disconnect.
  EXPECT_EQ(released, kMaxBuffersPerClient - kSinkBufferQueueSize);
  close(fd);
  // The memory of the two queued frames has to be unmapped as well, although nobody ever consumed
  // them.
  EXPECT_TRUE(eventually([&] { return served.inputSource.stops == 1 && mappingsNamed("tavio-many") == 0; }));

  auto next = connect();
  ASSERT_TRUE(next);
  std::string error;
  ASSERT_TRUE(next->startStream(Tavio::sinkStreamID, &error)) << error;
  ASSERT_TRUE(push(*next, 13));
  EXPECT_TRUE(eventually([&] { return served.input->queuedCount(served.inputSource.client) == 1; }));
}

TEST_F(CameraService, ClientsPastTheDeviceLimitAreRefused) {
  ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
  auto entry = findDevice();
  ASSERT_TRUE(entry);
  std::vector<std::unique_ptr<DeviceConnection>> clients;
  std::string error;
  for (size_t i = 0; i < kMaxClientsPerDevice; ++i) {
    // Kept in the vector because a connection that is destroyed gives its place back.
    clients.push_back(DeviceConnection::open(*entry, &error));
    ASSERT_TRUE(clients.back()) << i << ": " << error;
  }
  EXPECT_FALSE(DeviceConnection::open(*entry, &error));
  // Those admitted are served as before.
  std::vector<StreamInfo> streams;
  // The first and the last one admitted are asked, so a refusal that disturbed either end of the
  // list would show.
  EXPECT_TRUE(clients.front()->streams(&streams, &error)) << error;
  EXPECT_TRUE(clients.back()->streams(&streams, &error)) << error;
  // A place that frees up is taken by the next one.
  clients.pop_back();
  std::unique_ptr<DeviceConnection> late;
  // The service needs a moment to notice the departure, so opening is tried again until it works.
  // The assignment inside the condition keeps the connection that succeeded.
  EXPECT_TRUE(eventually([&] { return (late = DeviceConnection::open(*entry, &error)) != nullptr; }));
}

TEST_F(CameraService, TheInputStreamHasOneHolderThatOthersCannotStop) {
  // What a second client does before it leaves; none of it may stop the holder's stream.
  enum class Stale { connectsOnly, triesToStart, startedAndStoppedFirst };
  for (Stale stale : {Stale::connectsOnly, Stale::triesToStart, Stale::startedAndStoppedFirst}) {
    SCOPED_TRACE(int(stale));
    // Each pass gets a fresh service, so counters and the recorded client start anew.
    ServedDevice served(std::string(Tavio::deviceID), std::string(kDeviceName));
    std::string error;
    auto second = connect();
    ASSERT_TRUE(second);
    if (stale == Stale::startedAndStoppedFirst) {
      ASSERT_TRUE(second->startStream(Tavio::sinkStreamID, &error)) << error;
      ASSERT_TRUE(second->stopStream(Tavio::sinkStreamID, &error)) << error;
    }
    auto holder = connect();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->startStream(Tavio::sinkStreamID, &error)) << error;
    // Copied now, because the source overwrites its record whenever another client asks for
    // permission to start.
    const Client holding = served.inputSource.client;
    // Taken after the holder's start. When the second client went first, these are 2 starts and 1
    // stop; otherwise they are 1 and 0.
    const int starts = served.inputSource.starts, stops = served.inputSource.stops;
    if (stale == Stale::triesToStart) {
      EXPECT_FALSE(second->startStream(Tavio::sinkStreamID, &error));
      EXPECT_EQ(error, kStreamInUse);
      // The second client's own count has room, so the send succeeds. The frame must not reach the
      // holder's queue, which is why 99 does not turn up below.
      EXPECT_TRUE(push(*second, 99));  // sent, and refused: the stream is not its own
      EXPECT_TRUE(eventually([&] { return second->queueCount() == 0; }));
    }
    // One frame goes in before the second client leaves and another after, so the checks below
    // show that the holder's queue survived the departure.
    ASSERT_TRUE(push(*holder, 1));
    const int disconnects = served.providerSource.disconnects;
    second.reset();
    ASSERT_TRUE(eventually([&] { return served.providerSource.disconnects == disconnects + 1; }));

    EXPECT_EQ(served.inputSource.starts, starts);
    EXPECT_EQ(served.inputSource.stops, stops);
    // Still the holder's id, so a refused start was turned down without the source being asked.
    EXPECT_EQ(served.inputSource.client.id, holding.id);
    ASSERT_TRUE(push(*holder, 2));
    ASSERT_TRUE(eventually([&] { return served.input->queuedCount(holding) == 2; }));
    EXPECT_EQ(consumeNow(*served.input, holding)->image->data[0], 1);
    EXPECT_EQ(consumeNow(*served.input, holding)->image->data[0], 2);

    // Once the holder lets go, another client may start.
    auto third = connect();
    ASSERT_TRUE(third);
    // The stop must be answered before the third client asks, or it would be refused like the
    // second one.
    ASSERT_TRUE(holder->stopStream(Tavio::sinkStreamID, &error)) << error;
    EXPECT_TRUE(third->startStream(Tavio::sinkStreamID, &error)) << error;
  }
}

TEST_F(CameraService, ASecondProviderCannotServeALiveDeviceButReplacesAStaleSocket) {
  // Held by pointer so that the live provider can be taken down halfway through the test.
  auto first = std::make_unique<ServedDevice>(std::string(Tavio::deviceID), std::string(kDeviceName));
  AcceptingProvider source;
  RecordingDevice deviceSource;
  // Its service is never started: binding the socket in addDevice is enough to show who may serve
  // the device.
  ExtensionProvider second(source);
  auto device = std::make_shared<ExtensionDevice>(std::string(kDeviceName), std::string(Tavio::deviceID), deviceSource);
  std::string error;
  EXPECT_FALSE(second.addDevice(device, &error));
  EXPECT_NE(error.find("served by another process"), std::string::npos) << error;

  // A socket file nobody listens on any more is taken over.
  std::string path = dir + "/tavio-camera/" + std::string(Tavio::deviceID) + ".sock";
  // Takes the first provider down, sockets included. The bind below fails if a file is still at
  // that path, so it also shows that the path was freed.
  first.reset();
  int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // Closing a bound Unix socket leaves its file in place. That gives a socket file on which nobody
  // answers, as after a process that ended abruptly.
  close(stale);
  EXPECT_TRUE(second.addDevice(device, &error)) << error;
}

TEST(WireReceive, AFailedReceiveClosesNoDescriptor) {
  // The peer leaves with our message unread: our next receive fails with ECONNRESET. Descriptors
  // open around it (including ones whose numbers may linger on the stack) stay open.
  for (int round = 0; round < 20; ++round) {
    // The round is repeated so that leftovers of earlier receives, such as old descriptor numbers
    // on the stack, have a chance to matter.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    int unrelated = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(unrelated, 0);
    // The message stays unread at the other end together with a copy of the descriptor. Closing
    // that end drops the copy, but ours must stay open.
    ASSERT_TRUE(wire::send(pair[0], "unread", unrelated));
    close(pair[1]);
    const auto before = openDescriptors();
    std::string message;
    // Starts as 0, a valid descriptor number, so that finding -1 afterwards proves that receive
    // has set it.
    int fd = 0;
    EXPECT_EQ(wire::receive(pair[0], &message, &fd, false), wire::Received::closed);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(openDescriptors(), before);
    // fcntl returns -1 for a number that is not open, so this shows that the descriptor itself
    // survived, not just the count.
    EXPECT_NE(fcntl(unrelated, F_GETFD), -1);
    close(unrelated);
    close(pair[0]);
  }
}

TEST(WireReceive, TruncatedDescriptorsAreAllClosed) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  // Taken before the eight descriptors are opened. They are closed again before the receive, so
  // anything extra at the end must have come out of the message.
  const auto before = openDescriptors();
  // Eight descriptors where a message has room for four: the kernel delivers what fits and says
  // the rest was cut; none of the delivered ones may stay open, and the message reads as malformed.
  std::vector<int> sent;
  for (int i = 0; i < 8; ++i) sent.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const std::string text = "eight";
  iovec iov{const_cast<char*>(text.data()), text.size()};
  // CMSG_SPACE includes the padding that the buffer needs, while CMSG_LEN below gives the length
  // without the trailing padding. The alignment lets the bytes be used as a cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  cmsghdr* header = CMSG_FIRSTHDR(&msg);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(8 * sizeof(int));
  std::memcpy(CMSG_DATA(header), sent.data(), 8 * sizeof(int));
  ASSERT_EQ(sendmsg(pair[0], &msg, 0), ssize_t(text.size()));
  // The message in flight keeps its own references, so closing ours does not stop the descriptors
  // from being delivered.
  for (int fd : sent) close(fd);

  std::string message;
  int fd = 0;
  // The cut message is still reported as a message, not as a closed connection, but with empty
  // text, so the connection can go on. The next exchange on the same pair shows that it does.
  EXPECT_EQ(wire::receive(pair[1], &message, &fd, false), wire::Received::message);
  EXPECT_EQ(fd, -1);
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(openDescriptors(), before);

  // One descriptor with a message is handed over as before.
  const int one = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(wire::send(pair[0], "one", one));
  close(one);
  EXPECT_EQ(wire::receive(pair[1], &message, &fd, false), wire::Received::message);
  EXPECT_EQ(message, "one");
  ASSERT_GE(fd, 0);
  close(fd);
  close(pair[0]);
  close(pair[1]);
}

TEST(RuntimeDirectory, ComesFromTheEnvironmentThenTheUserRunDirectory) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  // Copied at once, because the calls that change the environment below may invalidate the pointer
  // from getenv.
  std::string restore = saved ? saved : "";
  std::string dir, error;
  // The path is only compared as text; this test does not create it.
  setenv("XDG_RUNTIME_DIR", "/somewhere/private", 1);
  EXPECT_TRUE(runtimeDirectory(&dir, &error));
  EXPECT_EQ(dir, "/somewhere/private");
  unsetenv("XDG_RUNTIME_DIR");
  std::string fallback = "/run/user/" + std::to_string(getuid());
  // Not every machine has this directory, for example a container without a login session, so the
  // test checks whichever outcome applies here.
  if (std::filesystem::is_directory(fallback)) {
    EXPECT_TRUE(runtimeDirectory(&dir, &error));
    EXPECT_EQ(dir, fallback);
  } else {
    EXPECT_FALSE(runtimeDirectory(&dir, &error));
    EXPECT_NE(error.find("XDG_RUNTIME_DIR is not set"), std::string::npos) << error;
    // The message must name both places that were tried.
    EXPECT_NE(error.find(fallback), std::string::npos) << error;
  }
  // When the variable was not set at the start it stays unset, as the test left it above.
  if (saved) setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

TEST_F(CameraService, TheExtensionLogIsKeptToTheCurrentAndOneOldFile) {
  setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
  const std::string log = dir + "/state/tavio/camera-extension.log";
  EXPECT_EQ(extensionLogPath(), log);
  // Opens the log anew each time, as a new run would. That matters because the size is checked
  // when the log is opened, not while it is being written.
  auto append = [](const std::string& text) {
    std::string error;
    int fd = openExtensionLog(&error);
    EXPECT_GE(fd, 0) << error;
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
  };
  // Only lines after a run's own start line are that run's.
  EXPECT_EQ(lastExtensionLogLine(41), "");
  append(extensionStartLine(41) + "\ntavio-camera: serving Tavio Camera\n");  // the directory is made on the way
  // Process ID 4 is also the first digit of 41 and 42, so start lines have to be matched on the
  // whole number. The extra line break leaves an empty last line, which must be skipped.
  append(extensionStartLine(4) + "\nTavio Camera: cannot add device: taken\n\n");
  append(extensionStartLine(42) + "\n");
  // Two later runs have written since, so the search has to stop where the next start line begins.
  EXPECT_EQ(lastExtensionLogLine(41), "tavio-camera: serving Tavio Camera");
  EXPECT_EQ(lastExtensionLogLine(4), "Tavio Camera: cannot add device: taken");
  EXPECT_EQ(lastExtensionLogLine(42), "");
  // No run had ID 2, although 42 ends in that digit.
  EXPECT_EQ(lastExtensionLogLine(2), "");

  struct Case {
    size_t size;  // of the log before the next start
    bool movedAside;
  };
  // The limit itself still fits: a log of exactly 1048576 bytes stays, and one byte more moves it
  // aside.
  for (const Case& c : {Case{kExtensionLogLimit, false}, Case{kExtensionLogLimit + 1, true},
                        Case{3 * kExtensionLogLimit, true}}) {
    SCOPED_TRACE(c.size);
    // One byte less of filler leaves room for the line break, so the file has exactly the size
    // under test and the next start line begins on a line of its own.
    std::ofstream(log, std::ios::trunc) << std::string(c.size - 1, 'x') << '\n';
    const std::string next = extensionStartLine(7) + "\nnext start\n";
    append(next);
    EXPECT_EQ(lastExtensionLogLine(7), "next start");
    if (c.movedAside) {
      // The last case finds the old file from the case before it, 1048577 bytes long, and must
      // leave one of three times the limit in its place.
      EXPECT_EQ(std::filesystem::file_size(log + ".1"), c.size);  // an older one is replaced
      EXPECT_EQ(std::filesystem::file_size(log), next.size());
    } else {
      // Nothing was moved, so the new lines were added after the old content.
      EXPECT_EQ(std::filesystem::file_size(log), c.size + next.size());
    }
  }
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tavio::camera
