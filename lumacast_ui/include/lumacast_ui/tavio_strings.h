// The user interface's texts in English and Turkish, looked up by key with "{name}" placeholders,
// and the choice of the interface language from the stored one and the system locale. The texts
// come from Qt's id-based translation catalogues embedded in the library (the key is the message
// id, English its source text). Plain values: any thread may use them; a language's table is read
// from its catalogue once, on first use.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace lumacast {

// One language's texts by key.
using StringTable = QHash<QString, QString>;

// The lookup rule on any two tables: Turkish only for the code "tr" exactly, English for a key
// the chosen table lacks, the key itself for a key in neither; then every "{name}" of args, in
// the map's order, replaced by the value's text. TavioStrings follows the same rule, with its
// language's catalogue in place of the Turkish table.
QString lookUpText(const QString& language, const StringTable& english, const StringTable& turkish,
                   const QString& key, const QVariantMap& args);

// The strings for one language code: that language's catalogue, English for a key it lacks (and
// for a code without a catalogue), the key itself for a key with no text.
class TavioStrings {
 public:
  explicit TavioStrings(QString language);

  const QString& language() const { return language_; }
  QString t(const QString& key, const QVariantMap& args = {}) const;

  // Every key of the tables, in the tables' order.
  static const QStringList& keys();

 private:
  QString language_;
};

// The interface language: the stored code when there is one, else the system locale name's part
// before the first "_" or "-"; a language with a catalogue ("tr", "en") when that matches, else "en".
QString resolveLanguage(const std::optional<QString>& stored, const QString& systemLocaleName);

}  // namespace lumacast
