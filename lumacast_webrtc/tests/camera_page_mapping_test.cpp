// The browser camera page's mapping from the receiver's camera settings to the browser's media
// APIs, run in headless Chromium on the page as the server serves it: a stub camera track whose
// capabilities advertise zoom 1 to 8, a torch, manual exposure and manual white balance. The
// capabilities built from it, and each patch key as the applyConstraints calls it becomes.
#include <QProcess>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "event_loop.h"
#include "lumacast_protocol/caps.h"
#include "lumacast_webrtc/signaling_server.h"
#include "page_devtools.h"
#include "test_ports.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::await;

namespace {

// Runs in the page: the page's own module, a stub track recording every call, the cases' patches.
constexpr char kRunner[] = R"js((async () => {
  const page = await import('/camera.js');
  const video = {
    width: {min: 1, max: 1920}, height: {min: 1, max: 1080}, frameRate: {min: 1, max: 60},
    zoom: {min: 1, max: 8, step: 0.1}, torch: true,
    exposureMode: ['continuous', 'manual'], exposureCompensation: {min: -2, max: 2, step: 0.5},
    iso: {min: 100, max: 3200}, exposureTime: {min: 1, max: 10000},
    whiteBalanceMode: ['continuous', 'manual'], colorTemperature: {min: 2500, max: 7500},
    focusMode: ['continuous'],
  };
  const devices = [
    {kind: 'videoinput', deviceId: 'cam-back', label: 'Back camera', getCapabilities: () => ({facingMode: ['environment']})},
    {kind: 'videoinput', deviceId: 'cam-front', label: 'Front camera', getCapabilities: () => ({facingMode: ['user']})},
    {kind: 'audioinput', deviceId: 'mic', label: 'Microphone'},
  ];
  const caps = page.capsFrom({video, devices, supported: {}, activeId: 'cam-back',
    codecs: [{mimeType: 'video/VP8'}, {mimeType: 'video/rtx'}, {mimeType: 'video/H264'}],
    audio: {channelCount: {min: 1, max: 2}}});
  const calls = [];
  // The camera refuses a zoom of 99.
  const track = {applyConstraints: async (c) => {
    calls.push(c);
    if (c.advanced[0].zoom === 99) throw new DOMException('refused', 'OverconstrainedError');
  }};
  const base = {width: {ideal: 1280}, height: {ideal: 720}, deviceId: {exact: 'cam-back'}};
  const results = [];
  for (const patch of PATCHES) {
    calls.length = 0;
    await page.applyImagePatch(track, patch, caps, base);
    results.push({sets: calls.map((c) => c.advanced), keptBase: calls.every((c) => c.width.ideal === 1280 && c.deviceId.exact === 'cam-back')});
  }
  return JSON.stringify({caps, results});
})())js";

struct Case {
  const char* patch;
  const char* calls;  // the advanced constraint sets, one per applyConstraints call
};

const Case kCases[] = {
    {R"({"zoom": 4})", R"([[{"zoom": 4}]])"},
    {R"({"torch": true})", R"([[{"torch": true}]])"},
    {R"({"exposureMode": "manual"})", R"([[{"exposureMode": "manual"}]])"},
    {R"({"exposureMode": "auto"})", R"([[{"exposureMode": "continuous"}]])"},
    {R"({"exposureBias": 1.5})", R"([[{"exposureCompensation": 1.5}]])"},
    {R"({"iso": 800})", R"([[{"exposureMode": "manual", "iso": 800}]])"},
    {R"({"shutterSeconds": 0.01})", R"([[{"exposureMode": "manual", "exposureTime": 100}]])"},
    {R"({"whiteBalanceMode": "manual"})", R"([[{"whiteBalanceMode": "manual"}]])"},
    {R"({"kelvin": 4000})", R"([[{"whiteBalanceMode": "manual", "colorTemperature": 4000}]])"},
    // One call per key, so a refusal leaves the others in force.
    {R"({"zoom": 99, "torch": false})", R"([[{"zoom": 99}], [{"torch": false}]])"},
    // What this camera cannot do, and what is not the image's, is never asked of the track.
    {R"({"exposureMode": "locked"})", "[]"},
    {R"({"whiteBalanceMode": "locked"})", "[]"},
    {R"({"focusMode": "manual"})", "[]"},
    {R"({"focusDistance": 0.3})", "[]"},
    {R"({"focusPoint": [0.5, 0.5]})", "[]"},
    {R"({"exposurePoint": [0.2, 0.8]})", "[]"},
    {R"({"zoom": null, "iso": null})", "[]"},
    {R"({"micMuted": true, "paused": true, "profile": "quality"})", "[]"},
};

constexpr char kExpectedCaps[] = R"({
  "lenses": [{"id": "cam-back", "facing": "back", "kind": "other", "label": "Back camera"},
             {"id": "cam-front", "facing": "front", "kind": "other", "label": "Front camera"}],
  "maxResolution": "p1080", "maxFps": 60, "torch": true, "zoom": [1, 8],
  "focusPoint": false, "focusLock": false, "manualFocus": false,
  "exposurePoint": false, "exposureLock": false, "exposureBias": [-2, 2], "iso": [100, 3200], "shutter": true,
  "whiteBalanceLock": false, "whiteBalanceKelvin": [2500, 7500],
  "codecs": ["h264", "vp8"], "stereoMic": true, "backgroundCapture": false, "screenDim": true, "timeLapse": false})";

TEST(CameraPageMappingTest, CapabilitiesAndConstraintsFromAStubTrack) {
  lumacast::SignalingOptions options;
  options.firstPort = testsupport::serverPorts().first;
  options.lastPort = testsupport::serverPorts().last;
  lumacast::SignalingServer server([](const lumacast::HelloMessage&) { return lumacast::SignalingServer::Admission::refused; },
                                   [](const lumacast::HelloMessage&) { return nlohmann::ordered_json::object(); },
                                   "r-page", "Desk", options);
  const int port = await(server.start());

  QTemporaryDir profile;
  QProcess chromium;
  chromium.setStandardOutputFile(QProcess::nullDevice());
  chromium.setStandardErrorFile(QProcess::nullDevice());
  chromium.start(QStringLiteral("chromium"),
                 {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-background-networking"),
                  QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                  QString::fromLatin1(PageDevTools::kArgument), QStringLiteral("--user-data-dir=") + profile.path(),
                  QStringLiteral("http://127.0.0.1:%1/").arg(port)});
  PageDevTools page;
  ASSERT_TRUE(page.connect(profile.path()));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return page.evaluate(QStringLiteral("document.readyState === 'complete'")).value_or(false).toBool(); }, 20s));

  json patches = json::array();
  for (const Case& c : kCases) patches.push_back(json::parse(c.patch));
  QString runner = QString::fromLatin1(kRunner);
  runner.replace(QStringLiteral("PATCHES"), QString::fromStdString(patches.dump()));
  const auto value = page.evaluate(runner);
  chromium.kill();
  chromium.waitForFinished(5000);
  await(server.stop());
  ASSERT_TRUE(value.has_value() && value->isString());
  const json out = json::parse(value->toString().toStdString());

  const json caps = out["caps"];
  EXPECT_EQ(caps, json::parse(kExpectedCaps)) << caps.dump();
  // The receiver reads them as they are.
  const auto decoded = lumacast::DeviceCaps::fromJson(nlohmann::ordered_json::parse(caps.dump()));
  EXPECT_EQ(json::parse(decoded.toJson().dump()), caps);

  ASSERT_EQ(out["results"].size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const json& result = out["results"][i];
    EXPECT_EQ(result["sets"], json::parse(kCases[i].calls)) << kCases[i].patch;
    EXPECT_TRUE(result["keptBase"].get<bool>()) << kCases[i].patch;
  }
}

}  // namespace
