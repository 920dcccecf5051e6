/*
 * Loads the words of the languages from JSON into one nested hash and answers lookups in it.
 * `loadStringTable` reads the file and leaves the decoding to `loadFromText`, which puts the new
 * table in place once it is complete. `get` then depends on the language and unit last set; both
 * setters reduce their input to a known value first. Before a load, lookups return the key itself,
 * apart from "DEG".
 */
#include "ZelmoLib/words/string_table.h"

#include <QFile>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"

namespace zelmo {

const LanguageList& StringTable::languages() {
  static const LanguageList list = {
      {"EN", "English"},
      {"BR", "Portugues(Brasil)"},
      {"ES", QString::fromUtf8("Español")},
      {"VN", QString::fromUtf8("Tiếng Việt")},
      {"THAI", QString::fromUtf8("ไทย")},
      {"BAH", "Bahasa(Indonesia)"},
      {"CH", QString::fromUtf8("中文(简体字)")},
      {"TW", QString::fromUtf8("中文(繁體字 台灣)")},
      {"HK", QString::fromUtf8("中文(繁體字 香港)")},
      {"JP", QString::fromUtf8("日本語")},
  };
  return list;
}

QCoro::Task<bool> StringTable::loadStringTable(QString path) {
  // Only a successful load sets the flag, so a failed one can be tried again; a direct call of
  // `loadFromText` replaces the table even when it is set.
  if (m_loaded) co_return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcWords) << "word table not readable:" << path;
    co_return false;
  }
  co_return loadFromText(file.readAll());
}

bool StringTable::loadFromText(const QByteArray& utf8) {
  auto root = json::parseObject(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!root) {
    qCWarning(lcWords) << "word table is not a JSON object";
    return false;
  }
  QHash<QString, QHash<QString, QString>> table;
  for (const auto& lang : *root) {
    const auto* words = lang.value().if_object();
    // A language whose value is no object is skipped, and the rest of the table still loads.
    if (!words) continue;
    auto& target = table[json::toQ(lang.key())];
    target.reserve(static_cast<qsizetype>(words->size()));
    for (const auto& w : *words)
      if (auto text = json::asString(w.value())) target.insert(json::toQ(w.key()), *text);
  }
  m_table = std::move(table);
  m_loaded = true;
  return true;
}

QString StringTable::get(const QString& key) const {
  // Answered before the table is searched, so a "DEG" entry there has no effect; gives "°C" or
  // "°F".
  if (key == QLatin1String("DEG")) return QString(QChar(0x00B0)) + m_unit;
  // A word the language lacks shows in English rather than as its key.
  for (const QString& code : {m_language, QStringLiteral("EN")}) {
    const auto lang = m_table.constFind(code);
    if (lang == m_table.constEnd()) continue;
    if (const auto text = lang->constFind(key); text != lang->constEnd()) return *text;
  }
  return key;
}

QString StringTable::normaliseLanguage(const std::optional<QString>& code) {
  if (!code) return QStringLiteral("EN");
  // The table's own codes are tried before the system's. Both must match exactly, case included:
  // "ja" gives "JP", but "JA" gives "EN".
  for (const auto& [c, name] : languages())
    if (c == *code) return c;
  static const QHash<QString, QString> system = {{"zh", "CH"},   {"ja", "JP"}, {"pt", "BR"}, {"es", "ES"},
                                                 {"th", "THAI"}, {"vi", "VN"}, {"id", "BAH"}};
  return system.value(*code, QStringLiteral("EN"));
}

QString StringTable::setLang(const std::optional<QString>& code) {
  m_language = normaliseLanguage(code);
  return m_language;
}

QString StringTable::setTempUnit(const QString& unit) {
  m_unit = unit == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("C");
  return m_unit;
}

QString StringTable::datePattern(const std::optional<QString>& language) {
  if (language && (*language == "JP" || *language == "CH" || *language == "TW" || *language == "HK"))
    return QStringLiteral("yyyy/MM/dd");
  return QStringLiteral("dd/MM/yyyy");
}

}  // namespace zelmo
