#pragma once
// Built-in texts of our own controls (grid footers, viewer buttons, ...) can
// be replaced by a localisation file; docs/localisation.md gives its format.
// Controls ask localized(id, builtIn) whenever they set such a text.
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace trevo::ui {

class Localizer {
 public:
  // Reads a localisation file; throws std::runtime_error when it cannot be
  // read or is not in the expected form (nothing is changed then).
  void load(const QString& path);
  const QStringList& languages() const { return languages_; }
  // Language by position (from 0); out of range picks the only/last one.
  void selectLanguage(int position);
  void setActive(bool on) { active_ = on && !languages_.isEmpty(); }
  bool active() const { return active_; }
  void clear();

  QString text(const QString& id, const QString& builtIn) const;

 private:
  QStringList languages_;
  std::vector<QHash<QString, QString>> texts_;
  int current_ = -1;
  bool active_ = false;
};

Localizer& localizer();
inline QString localized(const QString& id, const QString& builtIn) { return localizer().text(id, builtIn); }

}  // namespace trevo::ui
