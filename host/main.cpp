// trevo-host: the application a user starts. It logs in, hands its
// connection to the module and opens "Notas Entrada" from its menu.
//
//   trevo-host [--config FILE] [--db URL] [--user NAME] [--company N] [--language N]
// The configuration file defaults to trevo.ini beside the program (or
// TREVO_CONFIG). The database password comes from TREVO_DB_PASSWORD or a
// prompt, the role password from TREVO_ROLE_PASSWORD or the demo's
// owner-only file; never from the command line.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host_session.h"
#include "module_library.h"
#include "platform/db/session.h"

namespace {

void showError(const QString& text) {
  QMessageBox::critical(nullptr, QStringLiteral("Trevo"), text);
}

QString defaultConfigPath() {
  if (const char* env = std::getenv("TREVO_CONFIG")) return QString::fromLocal8Bit(env);
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("trevo.ini"));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string noDisplay = trevo::host::displayProblem();
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("trevo-host"));

  trevo::host::HostConfig cfg;
  trevo::db::DbHandle handle = nullptr;
  try {
    cfg = trevo::host::configFromArgs(app.arguments(), defaultConfigPath());
    // An embedded SQLite file has no login password to ask for.
    const bool embedded = cfg.url.rfind("sqlite:", 0) == 0;
    const std::string password = embedded ? std::string() : trevo::host::databasePassword([&] {
      bool ok = false;
      const QString pw = QInputDialog::getText(nullptr, QStringLiteral("Trevo"),
                                               QStringLiteral("Senha de %1:").arg(QString::fromStdString(cfg.user)),
                                               QLineEdit::Password, QString(), &ok);
      return ok ? pw.toStdString() : std::string();
    });
    handle = trevo::host::login(cfg, password, trevo::host::rolePassword(cfg));
    trevo::host::writeHandOff(handle, trevo::host::handOffParameters(cfg, handle));
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
    return 1;
  }

  trevo::host::ModuleLibrary module;
  try {
    module.load(trevo::host::ModuleLibrary::defaultPath());
    module.dbSync(handle);
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
    trevo::db::Session::defaultSession().closeConnection(handle);
    return 1;
  }

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Trevo - Sistemas Corporativos"));
  auto* menu = window.menuBar()->addMenu(QStringLiteral("&Relatórios"));
  QAction* notas = menu->addAction(QStringLiteral("Notas Entrada"));
  QObject::connect(notas, &QAction::triggered, &window, [&] {
    try {
      module.openNotasEntrada(/*modal=*/true);
    } catch (const std::exception& e) {
      showError(QString::fromUtf8(e.what()));
    }
  });
  auto* file = window.menuBar()->addMenu(QStringLiteral("&Arquivo"));
  QObject::connect(file->addAction(QStringLiteral("Sai&r")), &QAction::triggered, &window, &QMainWindow::close);
  auto* label = new QLabel(QStringLiteral("Usuário %1 - empresa %2")
                               .arg(QString::fromStdString(cfg.user))
                               .arg(cfg.company),
                           &window);
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.resize(640, 400);
  window.show();

  const int rc = app.exec();
  module.unload();  // LibExit, then unload
  trevo::db::Session::defaultSession().closeConnection(handle);
  return rc;
}
