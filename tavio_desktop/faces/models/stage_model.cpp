/*
 * Presents the controller's state to the stage and turns the user's presses and clicks into
 * commands. Most getters compute their value from the controller when read, so a single changed()
 * signal covers the properties. The control bar and the pill are list models instead, and are
 * refilled on that same signal. Everything about a particular phone goes through shown(), so the
 * picture, the buttons, the pill and focusing agree on which phone is meant. Commands go to the
 * phone itself or to the controller's camera, output and phones parts.
 */
#include "models/stage_model.h"

#include "lumacast_ui/ui_strings.h"
#include "rows/control_bar.h"
#include "rows/focus_click.h"
#include "rows/stage_text.h"
#include "rows/status_pill.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

#include <array>

namespace tavio::app {

StageModel::StageModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent),
      controller_(controller),
      strings_(strings),
      controlBar_({"key", "icon", "tooltip", "selected", "danger", "label", "busy", "accessibleName"}) {
  // The pill shows the link's statistics, the control bar the recorded seconds, the frame tap
  // warning the pipeline's.
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &StageModel::changed);
  connect(&controller_.phones(), &ReceiverPhones::linkStatsChanged, this, &StageModel::changed);
  connect(&controller_.output(), &ReceiverOutput::changed, this, &StageModel::changed);
  connect(&controller_.camera(), &ReceiverCamera::changed, this, &StageModel::changed);
  connect(&controller_.poll(), &ReceiverPoll::changed, this, &StageModel::changed);
  connect(&strings_, &lumacast::UiStrings::changed, this, &StageModel::changed);

  // The lists follow whatever the stage's properties follow.
  connect(this, &StageModel::changed, this, [this] {
    updateControlBar();
    updatePill();
  });
  // No signal has fired yet, so the lists get their first contents here.
  updateControlBar();
  updatePill();
}

bool StageModel::waiting() const { return controller_.phones().slots().empty(); }

QString StageModel::pairingUri() const { return controller_.phones().pairingUri(); }

QString StageModel::pinLine() const {
  return waitingPinLine(lumacast::TavioStrings(strings_.language()), controller_.phones().pin(), pinRequired());
}

bool StageModel::pinRequired() const { return controller_.store().requirePin(); }

QStringList StageModel::addressLines() const {
  return waitingAddressLines(lumacast::TavioStrings(strings_.language()), controller_.phones().addresses(),
                             controller_.phones().port());
}

// A double holds whole numbers exactly up to 2^53, so ids up to that size reach QML unchanged.
double StageModel::previewTextureId() const {
  const auto id = controller_.output().previewTextureId();
  return id ? static_cast<double>(*id) : -1;
}

// Null exactly when there is no active phone and no slot either, so callers must check. The
// returned shared pointer also keeps the slot alive while the caller works with it.
std::shared_ptr<PhoneSlot> StageModel::shown() const {
  if (controller_.phones().active()) return controller_.phones().active();
  return controller_.phones().slots().empty() ? nullptr : controller_.phones().slots().front();
}

double StageModel::phoneTextureId() const {
  const std::shared_ptr<PhoneSlot> phone = shown();
  // No phone and a phone without a texture both end as nullopt, and so as -1.
  const auto id = phone ? phone->textureId() : std::nullopt;
  return id ? static_cast<double>(*id) : -1;
}

double StageModel::outputAspect() const {
  const OutputSettings output = controller_.output().effective();
  // The cast avoids integer division: 1920 by 1080 gives about 1.78, not 1. A height of zero falls
  // back to 16:9 instead of dividing by it.
  return output.height > 0 ? static_cast<double>(output.width) / output.height : 16.0 / 9.0;
}

bool StageModel::smoothPreview() const { return controller_.output().previewLossless(); }

bool StageModel::mirror() const { return controller_.output().effective().mirror; }

bool StageModel::flip() const { return controller_.output().effective().flip; }

namespace {

// The key QML hands back to press().
struct ButtonKey {
  ControlButton button;
  const char* key;
};

// These strings travel to QML as the "key" role and come back through press(), which compares them
// with its own literals. A key changed here must be changed there too, or its button does nothing.
constexpr std::array<ButtonKey, 9> kButtonKeys{{
    {ControlButton::virtualCamera, "virtualCamera"},
    {ControlButton::record, "record"},
    {ControlButton::snapshot, "snapshot"},
    {ControlButton::mute, "mute"},
    {ControlButton::pause, "pause"},
    {ControlButton::mirror, "mirror"},
    {ControlButton::rotate, "rotate"},
    {ControlButton::switchCamera, "switchCamera"},
    {ControlButton::torch, "torch"},
}};

// A button missing from the table gets an empty key, which press() ignores.
QString keyOf(ControlButton button) {
  for (const ButtonKey& entry : kButtonKeys)
    if (entry.button == button) return QString::fromLatin1(entry.key);
  return {};
}

}  // namespace

// Rebuilds the whole row of buttons from the shown phone's settings and capabilities together with
// the controller's output, camera and poll state. ControlBarState gathers the values,
// controlBarItems() decides which buttons there are, and this method only lays them out as list
// rows.
void StageModel::updateControlBar() {
  const std::shared_ptr<PhoneSlot> phone = shown();
  if (!phone) {
    // Without a phone the bar is emptied, so no button of a departed phone remains.
    controlBar_.update({});
    return;
  }
  const lumacast::CameraSettings settings = phone->settings();
  ControlBarState state;
  state.virtualCameraRunning = controller_.camera().status().running;
  state.recording = controller_.output().recording();
  state.finishingRecording = controller_.output().finishingRecording();
  state.recordSeconds = controller_.poll().stats().recordSeconds();
  state.micMuted = settings.micMuted;
  state.paused = settings.paused;
  // Taken from the effective output, the same value press() inverts, so the button's look and its
  // next action agree.
  state.mirrored = controller_.output().effective().mirror;
  state.torch = settings.torch;
  std::vector<QVariantList> buttons;
  const lumacast::TavioStrings strings(strings_.language());
  for (const ControlBarItem& item : controlBarItems(strings, state, phone->caps())) {
    // The values must stand in the order of the role names given to controlBar_ in the
    // constructor. The fifth, "danger", is true for the record button alone.
    buttons.push_back({keyOf(item.button), item.icon, item.tooltip, item.selected, item.button == ControlButton::record,
                       item.label, item.busy, accessibleName(strings, item, state)});
  }
  controlBar_.update(std::move(buttons));
}

void StageModel::updatePill() {
  const std::shared_ptr<PhoneSlot> phone = shown();
  if (!phone) {
    // An empty name and no items clear what the last phone left behind.
    pill_.show({}, {});
    return;
  }
  PillState state;
  state.name = phone->name();
  state.stats = phone->stats();
  state.recording = controller_.output().recording();
  // The phone's state may be absent, and so may the battery value in it. Both are checked before
  // reading, and without them the battery fields keep PillState's defaults.
  if (phone->state() && phone->state()->battery) {
    state.batteryPercent = static_cast<int>(*phone->state()->battery);
    state.charging = phone->state()->charging;
  }
  pill_.show(state.name, pillItems(lumacast::TavioStrings(strings_.language()), state));
}

bool StageModel::frameTapWarning() const {
  const std::shared_ptr<PhoneSlot> phone = shown();
  // The null check comes first because the arguments after it dereference the phone.
  return phone && showsFrameTapWarning(phone->peer().remoteStream() != nullptr, controller_.poll().stats().frameTap(),
                                       controller_.poll().stats().inFps());
}

// Toggles read the present value and send its opposite, so the key alone is enough. Unknown keys
// fall through without effect. With no phone shown nothing happens, even for the camera and output
// buttons, which matches the empty control bar.
void StageModel::press(const QString& key) {
  const std::shared_ptr<PhoneSlot> phone = shown();
  if (!phone) return;
  const lumacast::CameraSettings settings = phone->settings();
  if (key == QLatin1String("virtualCamera")) {
    toolkit::detached(&controller_.camera(), &ReceiverCamera::setRunning, !controller_.camera().status().running,
                      false);
  } else if (key == QLatin1String("record")) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::toggleRecording);
  } else if (key == QLatin1String("snapshot")) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::snapshot);
  } else if (key == QLatin1String("mute")) {
    // Sends a patch with this one setting, leaving the phone's other settings out of the message.
    phone->control({{"micMuted", !settings.micMuted}});
  } else if (key == QLatin1String("pause")) {
    phone->control({{"paused", !settings.paused}});
  } else if (key == QLatin1String("torch")) {
    phone->control({{"torch", !settings.torch}});
  } else if (key == QLatin1String("switchCamera")) {
    phone->action("nextLens");
  } else if (key == QLatin1String("mirror") || key == QLatin1String("rotate")) {
    // The effective output's value, applied to the settings the user asked for.
    const OutputSettings effective = controller_.output().effective();
    // Inverting the effective value makes the press change what is seen, while starting from the
    // requested settings keeps the other fields as the user asked. If the effective mirror is on
    // and the requested one off, the press sends mirror off, not on.
    OutputSettings requested = controller_.output().requested();
    if (key == QLatin1String("mirror")) {
      requested.mirror = !effective.mirror;
    } else {
      requested.rotation = nextRotation(effective.rotation);
    }
    toolkit::detached(&controller_.output(), &ReceiverOutput::update, requested);
  }
}

QVariantList StageModel::phoneButtons() const {
  const auto& phones = controller_.phones().slots();
  // With a single phone there is nothing to choose between, so the list stays empty.
  if (phones.size() < 2) return {};
  const std::shared_ptr<PhoneSlot> current = shown();
  QVariantList buttons;
  for (const auto& phone : phones) {
    const bool iphone = phone->session().hello().platform == lumacast::SenderPlatform::ios;
    // Every platform other than iOS gets the Android icon.
    buttons.append(QVariantMap{{QStringLiteral("name"), phone->name()},
                               {QStringLiteral("icon"), iphone ? QStringLiteral("phone-iphone") : QStringLiteral("phone-android")},
                               {QStringLiteral("selected"), phone == current}});
  }
  return buttons;
}

void StageModel::choosePhone(int index) {
  const auto& phones = controller_.phones().slots();
  // The index comes from QML and may refer to a list drawn before a phone left, so it is checked
  // against the slots as they are now.
  if (index < 0 || index >= static_cast<int>(phones.size())) return;
  toolkit::detached(&controller_.phones(), &ReceiverPhones::setActive, phones[static_cast<size_t>(index)]);
}

void StageModel::focusAt(double x, double y, double width, double height) {
  const std::shared_ptr<PhoneSlot> phone = shown();
  if (!phone) return;
  const OutputSettings output = controller_.output().effective();
  // The click is in the coordinates of the displayed picture, so the output's mirror, flip and
  // crop are passed along to find the matching point on the sensor.
  const PicturePoint point =
      sensorPointForClick({x, y}, {width, height}, output.mirror, output.flip, output.crop);
  if (const auto patch = focusPatch(phone->caps(), point)) phone->control(*patch);
}

}  // namespace tavio::app
