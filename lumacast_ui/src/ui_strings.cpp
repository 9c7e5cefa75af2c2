/*
 * Keeps a map of every key's text beside the strings object, and rebuilds both when the language
 * changes.
 */
#include "lumacast_ui/ui_strings.h"

namespace lumacast {

namespace {

QVariantMap textsOf(const TavioStrings& strings) {
  QVariantMap texts;
  for (const QString& key : TavioStrings::keys()) texts.insert(key, strings.t(key));
  return texts;
}

}  // namespace

// The class must declare strings_ before texts_: members are initialised in declaration order, and
// the map is read from strings_.
UiStrings::UiStrings(const QString& language, QObject* parent)
    : QObject(parent), strings_(language), texts_(textsOf(strings_)) {}

void UiStrings::setLanguage(const QString& language) {
  if (language == strings_.language()) return;
  strings_ = TavioStrings(language);
  texts_ = textsOf(strings_);
  Q_EMIT changed();
}

QString UiStrings::t(const QString& key, const QVariantMap& args) const { return strings_.t(key, args); }

}  // namespace lumacast
