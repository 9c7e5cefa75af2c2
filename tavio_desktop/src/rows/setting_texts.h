// The value texts of the image and effects panels' sliders, and small texts they share. Plain
// values; any thread.
#pragma once

#include <QString>

#include <string_view>

namespace tavio::app {

// The value with that many decimals; a value that rounds to zero never reads "-0".
QString fixedText(double value, int decimals);
// The value × 100 rounded to a whole number, no "%" sign: 0.25 reads "25", -0.4 reads "-40".
QString percentText(double value);
// Stops of exposure: "+0.5 EV", "-1.0 EV"; zero reads "+0.0 EV".
QString exposureText(double value);
// Two decimals: "1.25".
QString gammaText(double value);
// Whole degrees: "45°".
QString hueText(double value);
// One decimal and a times sign: "2.0×".
QString zoomText(double value);
// Two decimals: "-0.50".
QString panText(double value);
// A whole number: "8".
QString wholeText(double value);
// An enumeration value's name (FitMode, BackgroundMode, ColorLook), as the rows' option value.
QString nameText(std::string_view name);
// The last part of a path after its last "/" or "\".
QString fileNameOf(const QString& path);

}  // namespace tavio::app
