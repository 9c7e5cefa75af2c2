// The rows of a settings panel as plain values: which control a row is, its texts, its value and
// its options are decided in C++ (and unit-tested there); the panel's QML only lays the rows out
// and hands what the user did back by the row's id. Plain values; any thread.
#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <vector>

// Rows are written as designated initializers that name only the fields that matter for their
// kind; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavio::app {

enum class RowKind {
  Text,      // title (and subtitle) only, in the secondary colour; no action
  Action,    // title, subtitle and icon; tapping calls activate(id) unless id is empty; buttonText
             // set: a trailing text button does instead
  Switch,    // title, subtitle as hint, value bool; set(id, bool)
  Slider,    // title, value double in [from, to], divisions (0: continuous), valueText; set(id, double)
  Dropdown,  // title, subtitle as hint, value one of the options' values; set(id, value)
  Choice,    // segmented buttons: title, value one of the options' values; set(id, value)
  Value,     // title on the left, valueText as trailing text (statistics); no action
  Swatches,  // title, options whose values are colours ("#rrggbb"), value the chosen one; set(id, value)
  // Added for the image and effects panels:
  Chips,       // like Choice, drawn as a wrapping group of selectable chips (too many for a segment row)
  Removable,   // title and icon; tapping calls activate(id); a trailing icon button (a bin, tooltip
               // buttonText) removes the item: set(id, false)
  FilePicker,  // title, subtitle (the file's name) and icon, value the current path ("" for none);
               // tapping opens the platform's file dialog with the model's name filters and a
               // chosen file calls set(id, path); cancelling calls nothing
  // As Action, tapping calls activate(id); plus a trailing icon button (buttonIcon, buttonText as
  // its tooltip) that calls activate(buttonId).
  ActionButton,
};

struct PanelOption {
  QVariant value;
  QString label;

  bool operator==(const PanelOption&) const = default;
};

struct PanelRow {
  RowKind kind = RowKind::Text;
  QString id;  // what set() and activate() receive
  QString title;
  QString subtitle;
  QString icon;
  QVariant value;
  QString valueText;
  std::vector<PanelOption> options;
  double from = 0;
  double to = 1;
  int divisions = 0;
  bool enabled = true;
  QString buttonText;
  QString buttonIcon;
  QString buttonId;
  // What a screen reader calls the control where the title is a picture ("↔"); empty: the title.
  QString accessibleTitle;

  bool operator==(const PanelRow&) const = default;
};

struct PanelSection {
  QString title;  // empty: no header
  std::vector<PanelRow> rows;

  bool operator==(const PanelSection&) const = default;
};

// The row with this id in the sections, or nullptr (tests and models look rows up by id).
const PanelRow* findRow(const std::vector<PanelSection>& sections, const QString& id);

// The sections as a panel shows them: a header that only repeats the title of its section's first
// row ("Focus" over the "Focus" choice) is left out, as the row already names what the section
// holds. Rows stay as they are, so every control keeps its own label.
std::vector<PanelSection> withoutRepeatedHeaders(std::vector<PanelSection> sections);

// The row's control as a screen reader names it: the title (or the accessible title), and for a
// slider or a list of options the value it shows after a comma ("Brightness, 25", "Frame rate,
// 30"). A switch's state is its own (checked), so its name is the title alone.
QString accessibleName(const PanelRow& row);

// What QML reads of a row, one named field each (the panel list's roles, in this order): kind
// ("text", "action", ...), rowId (the id: QML keeps the name "id" to itself), title, subtitle,
// icon, value, valueText, options ([{value, label}]), from, to, divisions, enabled, buttonText,
// buttonIcon, buttonId, accessibleName.
struct RowField {
  const char* name;
  QVariant (*read)(const PanelRow& row);
};
extern const std::array<RowField, 16> kRowFields;

}  // namespace tavio::app
