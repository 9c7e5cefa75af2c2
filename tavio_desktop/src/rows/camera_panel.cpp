/*
 * Builds the camera panel's sections from copied phone data, and translates row ids back into
 * actions. Phone rows carry their slot number inside their ids, so phoneRowTarget can recover from
 * an activated id which phone is meant and what to do with it. The builders and the parser share
 * the same prefixes and must change together.
 */
#include "rows/camera_panel.h"

#include <cmath>

#include "rows/phone_controls.h"
#include "rows/stage_text.h"

namespace tavio::app {

namespace {

const QString kPhonePrefix = QStringLiteral("phone/");
const QString kDisconnectPrefix = QStringLiteral("disconnect/");
const QString kSeparator = QStringLiteral(" \u00b7 ");

PanelRow phoneRow(const lumacast::TavioStrings& strings, const PanelPhone& phone) {
  PanelRow row;
  row.kind = RowKind::ActionButton;
  row.id = phoneRowId(phone.slot);
  row.title = phone.name;
  row.subtitle = phoneRowSubtitle(strings, phone);
  // Every platform but iOS gets the Android icon, including the default "other".
  row.icon = phone.platform == lumacast::SenderPlatform::ios ? QStringLiteral("phone-iphone")
                                                             : QStringLiteral("phone-android");
  row.buttonIcon = QStringLiteral("link-off");
  row.buttonText = strings.t(QStringLiteral("disconnect"));
  row.buttonId = disconnectId(phone.slot);
  return row;
}

PanelSection devicesSection(const lumacast::TavioStrings& strings, const std::vector<PanelPhone>& phones) {
  PanelSection section{strings.t(QStringLiteral("devices")), {}};
  if (phones.empty()) {
    PanelRow none;
    none.kind = RowKind::Text;
    none.id = QStringLiteral("noPhones");
    none.title = strings.t(QStringLiteral("noPhones"));
    section.rows.push_back(std::move(none));
  }
  for (const PanelPhone& phone : phones) section.rows.push_back(phoneRow(strings, phone));
  return section;
}

PanelSection pipSection(const lumacast::TavioStrings& strings, const CameraPanelInput& input) {
  PanelRow row;
  row.kind = RowKind::Dropdown;
  row.id = QStringLiteral("pipSource");
  row.title = strings.t(QStringLiteral("pipSource"));
  // Converted to double just as the keys in pipOptions are, so -1 selects "None" and a texture id
  // selects its phone.
  row.value = static_cast<double>(input.pipSource);
  row.options = pipOptions(strings, input.phones);
  return {strings.t(QStringLiteral("pip")), {std::move(row)}};
}

// Reads the slot behind a prefix: "phone/3" gives 3, while "phone/" and "phone/x" give nothing
// because toInt fails. The number is not compared with the connected phones, so the caller must
// expect a slot that has since gone.
std::optional<int> slotAfter(const QString& id, const QString& prefix) {
  if (!id.startsWith(prefix)) return std::nullopt;
  bool ok = false;
  const int slot = id.sliced(prefix.size()).toInt(&ok);
  return ok ? std::optional(slot) : std::nullopt;
}

}  // namespace

std::vector<PanelSection> cameraPanelSections(const lumacast::TavioStrings& strings, const CameraPanelInput& input) {
  std::vector<PanelSection> sections{devicesSection(strings, input.phones)};
  if (input.phones.size() > 1) sections.push_back(pipSection(strings, input));
  if (input.activeCamera) {
    for (PanelSection& section :
         phoneControlsSections(strings, input.activeCamera->caps, input.activeCamera->settings)) {
      sections.push_back(std::move(section));
    }
  }
  return sections;
}

QString phoneRowSubtitle(const lumacast::TavioStrings& strings, const PanelPhone& phone) {
  // Rounded to whole milliseconds, halves away from zero: 41.5 shows as 42. An unmeasured round
  // trip shows a dash, which keeps it apart from a real 0.
  const QString roundTrip =
      phone.roundTripMs ? QString::number(std::lround(*phone.roundTripMs)) : QStringLiteral("\u2013");
  QString subtitle = transportLabel(strings, phone.transport) + kSeparator + roundTrip + QStringLiteral(" ms");
  if (phone.active) subtitle += kSeparator + strings.t(QStringLiteral("activeSource"));
  return subtitle;
}

std::vector<PanelOption> pipOptions(const lumacast::TavioStrings& strings, const std::vector<PanelPhone>& phones) {
  // Numbers as doubles: QML has no 64-bit integers.
  std::vector<PanelOption> options{{-1.0, strings.t(QStringLiteral("none"))}};
  for (const PanelPhone& phone : phones) {
    // The texture test also guards the dereference below. With an active phone, a ready one on
    // texture 7 and one whose renderer is not ready, the options are -1 and 7.
    if (phone.active || !phone.rendererReady || !phone.textureId) continue;
    options.push_back({static_cast<double>(*phone.textureId), phone.name});
  }
  return options;
}

QString phoneRowId(int slot) { return kPhonePrefix + QString::number(slot); }

QString disconnectId(int slot) { return kDisconnectPrefix + QString::number(slot); }

// Neither prefix begins the other, so the order of the two tests does not matter. Ids of other
// rows, such as "pipSource", match neither and give nothing.
std::optional<PhoneRowTarget> phoneRowTarget(const QString& id) {
  if (const auto slot = slotAfter(id, kPhonePrefix)) return PhoneRowTarget{PhoneRowAction::makeActive, *slot};
  if (const auto slot = slotAfter(id, kDisconnectPrefix)) return PhoneRowTarget{PhoneRowAction::disconnect, *slot};
  return std::nullopt;
}

}  // namespace tavio::app
