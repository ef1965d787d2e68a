/*
 * Parses a localisation file made of [language] sections followed by id=text lines into one hash
 * per language. Lookups are served from the selected language. load() builds everything in locals
 * and assigns the members only after the whole file has parsed, so a throw leaves the previous
 * state untouched. After a load the first language is selected, but lookups stay off until
 * setActive(true). text() falls back to the built-in string when lookups are inactive, no language
 * is selected or the id is missing.
 */
#include "localizer.h"

#include <QFile>
#include <QTextStream>

#include <stdexcept>

namespace trevo::ui {

Localizer& localizer() {
  // Function-local static, so there is one shared instance created on the first call.
  static Localizer l;
  return l;
}

void Localizer::clear() {
  languages_.clear();
  texts_.clear();
  current_ = -1;
  active_ = false;
}

void Localizer::load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw std::runtime_error("Não foi possível ler o arquivo de tradução " + path.toStdString() + ": " +
                             f.errorString().toStdString());
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  QStringList langs;
  std::vector<QHash<QString, QString>> texts;
  int lineNo = 0;
  // Builds the exception without throwing it. lineNo is captured by reference, so the message
  // names the line being parsed when bad is called.
  auto bad = [&](const char* why) {
    return std::runtime_error("Arquivo de tradução inválido (" + path.toStdString() + ", linha " +
                              std::to_string(lineNo) + "): " + why);
  };
  while (!in.atEnd()) {
    const QString raw = in.readLine();
    ++lineNo;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      // The size check rejects "[]", which has no name; "[pt]" gives the language "pt".
      if (!line.endsWith(u']') || line.size() < 3) throw bad("seção mal formada");
      langs.append(line.mid(1, line.size() - 2).trimmed());
      texts.emplace_back();
      continue;
    }
    const auto eq = line.indexOf(u'=');
    // eq <= 0 covers both a missing '=' (-1) and an empty identifier ("=text" gives 0).
    if (eq <= 0) throw bad("esperado identificador=texto");
    if (langs.isEmpty()) throw bad("texto fora de uma seção de idioma");
    QString value = line.mid(eq + 1).trimmed();
    // A literal backslash-n in the file becomes a real line break, so "Linha\nDois" yields two
    // lines.
    value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // A repeated id in the same section overwrites the earlier value; the same id in another
    // section is kept separately.
    texts.back().insert(line.left(eq).trimmed(), value);
  }
  if (langs.isEmpty()) throw bad("nenhum idioma definido");
  languages_ = langs;
  texts_ = std::move(texts);
  current_ = 0;
  // Loading switches lookups off again, so the new texts appear only after setActive(true).
  active_ = false;
}

void Localizer::selectLanguage(int position) {
  if (languages_.isEmpty()) return;
  // With three languages, a position of 5 or -1 selects index 2.
  current_ = (position >= 0 && position < languages_.size()) ? position : static_cast<int>(languages_.size()) - 1;
}

QString Localizer::text(const QString& id, const QString& builtIn) const {
  if (!active_ || current_ < 0) return builtIn;
  const auto& t = texts_[static_cast<std::size_t>(current_)];
  auto it = t.find(id);
  return it == t.end() ? builtIn : it.value();
}

}  // namespace trevo::ui
