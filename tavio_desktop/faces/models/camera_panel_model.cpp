/*
 * Gathers the phones and the output settings into one panel input and turns edits of the rows back
 * into calls on the receiver. input takes a fresh snapshot, and build hands it to
 * cameraPanelSections for layout. set and activate never touch the rows: they pass the request to
 * a phone, the phones or the output, whose change signals are tied to refresh. The snapshot also
 * serves set, which checks a picture-in-picture choice against the phones of that moment.
 */
#include "models/camera_panel_model.h"

#include "lumacast_ui/ui_strings.h"
#include "rows/camera_panel.h"
#include "rows/phone_controls.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

CameraPanelModel::CameraPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : PanelModel(controller, strings, parent) {
  // Each phone's row shows its link's transport and round trip.
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &CameraPanelModel::refresh);
  connect(&controller_.phones(), &ReceiverPhones::linkStatsChanged, this, &CameraPanelModel::refresh);
  connect(&controller_.output(), &ReceiverOutput::changed, this, &CameraPanelModel::refresh);
  // The first fill is made here because a virtual call from the base constructor would not yet
  // reach this class's build.
  refresh();
}

CameraPanelInput CameraPanelModel::input() const {
  CameraPanelInput input;
  // Null when no phone is active; then no entry below compares equal to it and each is listed as
  // inactive.
  const std::shared_ptr<PhoneSlot> active = controller_.phones().active();
  for (const std::shared_ptr<PhoneSlot>& phone : controller_.phones().slots()) {
    input.phones.push_back({.slot = phone->slot(),
                            .name = phone->name(),
                            .platform = phone->session().hello().platform,
                            .transport = phone->stats().transport,
                            .roundTripMs = phone->stats().latencyMs,
                            .active = phone == active,
                            .rendererReady = phone->rendererReady(),
                            .textureId = phone->textureId()});
  }
  input.pipSource = controller_.output().requested().pipSource;
  if (active) input.activeCamera = PanelCamera{active->caps(), active->settings()};
  return input;
}

std::vector<PanelSection> CameraPanelModel::build(const lumacast::TavioStrings& texts) const {
  return cameraPanelSections(texts, input());
}

void CameraPanelModel::set(const QString& id, const QVariant& value) {
  if (id == QLatin1String("pipSource")) {
    // Only a source the drop-down offers now: an unknown texture id would name no source.
    bool ok = false;
    // Text that is not a number leaves ok false, so the loop skips each option and nothing is
    // sent.
    const double source = value.toDouble(&ok);
    for (const PanelOption& option : pipOptions(texts(), input().phones)) {
      if (!ok || option.value.toDouble() != source) continue;
      OutputSettings::Changes changes;
      changes.pipSource = static_cast<std::int64_t>(source);
      // Only pipSource is replaced; copyWith takes the other settings from the current request.
      toolkit::detached(&controller_.output(), &ReceiverOutput::update,
                        controller_.output().requested().copyWith(changes));
      return;
    }
    return;
  }
  const std::shared_ptr<PhoneSlot> active = controller_.phones().active();
  if (!active) return;
  if (const auto patch = phoneControlPatch(id, value)) active->control(*patch);
}

void CameraPanelModel::activate(const QString& id) {
  // The id yields a slot, looked up again below, so a press on a row whose phone has since gone
  // finds no match and does nothing.
  const std::optional<PhoneRowTarget> target = phoneRowTarget(id);
  if (!target) return;
  for (const std::shared_ptr<PhoneSlot>& phone : controller_.phones().slots()) {
    if (phone->slot() != target->slot) continue;
    if (target->action == PhoneRowAction::makeActive) {
      toolkit::detached(&controller_.phones(), &ReceiverPhones::setActive, phone);
    } else {
      toolkit::detached(&controller_.phones(), &ReceiverPhones::disconnect, phone);
    }
    return;
  }
}

}  // namespace tavio::app
