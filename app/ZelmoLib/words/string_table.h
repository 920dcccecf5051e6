#pragma once
// The word table: word key -> text per language, the "DEG" word and the unit letter.
#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

using LanguageList = std::vector<std::pair<QString, QString>>;  // code -> display name, in order

class ZELMO_CORE_EXPORT StringTable {
 public:
  static constexpr const char* kAssetPath = ":/assets/StringTable.json";

  // Reads and decodes the word table once; false (table unchanged) on any failure.
  QCoro::Task<bool> loadStringTable(QString path = QString::fromLatin1(kAssetPath));
  bool loadFromText(const QByteArray& utf8);

  // The key's text in the language in effect, else in English, else the key itself.
  QString get(const QString& key) const;
  // Sets and returns the language in effect (see `normaliseLanguage`).
  QString setLang(const std::optional<QString>& code);
  // "F" for "F", "C" for anything else.
  QString setTempUnit(const QString& unit);

  const QString& language() const { return m_language; }
  const QString& unit() const { return m_unit; }
  bool loaded() const { return m_loaded; }
  static const LanguageList& languages();

  // A language code, or a system language code mapped to one; none, "" and unknown give "EN".
  static QString normaliseLanguage(const std::optional<QString>& code);
  // "yyyy/MM/dd" for JP, CH, TW and HK; "dd/MM/yyyy" otherwise.
  static QString datePattern(const std::optional<QString>& language);

 private:
  QHash<QString, QHash<QString, QString>> m_table;
  QString m_language = QStringLiteral("EN");
  QString m_unit = QStringLiteral("C");
  bool m_loaded = false;
};

}  // namespace zelmo
