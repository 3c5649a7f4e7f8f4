// ovaruz-screenshots: starts the main window on a sample data folder and saves pictures of the
// whole screen (window manager decorations included) in the states worth looking at, for checking
// the program without clicking through it.
// Usage: ovaruz-screenshots [--first-start] DATA_FOLDER OUTPUT_FOLDER
//   --first-start: the data folder holds no project; only the first-start picture is taken.
//   Otherwise the data folder is the sample of tools/screenshots.sh (projects Documents, Photos,
//   Large, with archives of the first two).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/MainWindow.h"
#include "dialogs/QtPrompts.h"

namespace {

QString g_out;

// Lets the window manager and Qt draw for ms milliseconds.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The whole screen, as a user would see it.
void Shot(const char* name) {
  QApplication::processEvents();
  const QString file = g_out + "/" + name + ".png";
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file))
    std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

template <class T>
T* Named(QObject* parent, const char* name) {
  T* found = parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
  if (!found) std::fprintf(stderr, "screenshots: no widget '%s'\n", name);
  return found;
}

// Runs action on the next modal window once it is up (a dialog's exec() blocks the caller).
void WhenModalShows(std::function<void(QWidget*)> action, int waitedMs = 0) {
  QTimer::singleShot(100, [action = std::move(action), waitedMs]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
    } else if (waitedMs < 10000) {
      WhenModalShows(std::move(action), waitedMs + 100);
    }
  });
}

// Selects the first `count` rows of a grid.
void SelectRows(QAbstractItemView* grid, int first, int count) {
  if (!grid || !grid->model()) return;
  auto* selection = grid->selectionModel();
  selection->clearSelection();
  for (int r = first; r < first + count && r < grid->model()->rowCount(); ++r)
    selection->select(grid->model()->index(r, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void RestoreTabPictures(gui::MainWindow& window, QTabWidget* pages) {
  pages->setCurrentIndex(1);
  Settle(500);
  // The newest archive is selected on entering; the list has the keyboard focus (its frame).
  if (auto* archives = Named<QTableWidget>(&window, "StringGridZipfilename")) archives->setFocus();
  if (auto* filter = Named<QLineEdit>(&window, "EntryFilter")) filter->setText("*.txt");
  Settle(300);
  SelectRows(Named<QAbstractItemView>(&window, "StringGrid1"), 0, 2);
  Settle(300);
  Shot("restore-filter-selection");

  // The find dialog, searched for the notes.
  auto* find = Named<QAbstractButton>(&window, "FindInBackups");
  if (!find) return;
  WhenModalShows([](QWidget* dialog) {
    if (auto* pattern = dialog->findChild<QLineEdit*>()) {
      pattern->setText("note*.txt");
      QMetaObject::invokeMethod(pattern, "returnPressed");
    }
    Settle(1200);
    Shot("find-in-backups");
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
  });
  find->click();
  Settle(300);
}

// A backup of the Large project, pictured while it works, then cancelled.
void RunningBackupPictures(gui::MainWindow& window, QTabWidget* pages) {
  window.MakeProjectCurrent("Large");
  pages->setCurrentIndex(0);
  Settle(500);
  // Once the run shows its time left (or after a while), the picture, then Cancel.
  auto* cancel = Named<QAbstractButton>(&window, "CancelRun");
  auto* timeLeft = Named<QLabel>(&window, "RunTimeLeft");
  if (!cancel || !timeLeft) return;
  QElapsedTimer running;
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!cancel->isVisible()) return;
    if (!running.isValid()) running.start();
    if (timeLeft->text().isEmpty() && running.elapsed() < 8000) return;
    watch.stop();
    Shot("backup-running");
    cancel->click();
    // The message that tells the run was interrupted, then closed.
    WhenModalShows([](QWidget* message) {
      Settle(600);
      Shot("backup-cancelled");
      message->close();
    });
  });
  watch.start();
  window.StartBackup();
  Settle(500);
  Shot("after-cancel");
  window.MakeProjectCurrent("Documents");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool firstStart = args.removeAll("--first-start") > 0;
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: ovaruz-screenshots [--first-start] DATA_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  g_out = args[1];
  QDir().mkpath(g_out);
  QDir().mkpath(args[0]);
  gui::InstallQtDialogHandlers();
  gui::MainWindow window{core::DataFolder(args[0].toStdString())};
  window.show();
  Settle(1500);
  if (firstStart) {
    Shot("first-start");
    return 0;
  }
  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  const char* names[3] = {"backup-tab", "restore-tab", "log-tab"};
  for (int i = 0; i < 3; ++i) {
    pages->setCurrentIndex(i);
    Settle(400);
    Shot(names[i]);
  }

  QMenu* tray = window.TrayMenu();
  tray->popup(QPoint(40, 40));
  QMenu* projects = tray->findChild<QMenu*>("menuBackup");
  tray->setActiveAction(projects->menuAction());
  projects->popup(QPoint(40 + tray->width(), 80));
  Settle(300);
  Shot("tray-menu");
  projects->hide();
  tray->hide();

  // The tool bar's menu with the keys of the run commands.
  if (auto* menu = Named<QMenu>(&window, "PopupMenu1")) {
    auto* button = Named<QWidget>(&window, "SpMenu");
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint(40, 40));
    Settle(300);
    Shot("main-menu");
    menu->hide();
  }

  window.EditProject();
  pages->setCurrentIndex(0);
  Settle(300);
  Shot("backup-edit");
  // "None" as suffix while existing archives are kept: the note under the suffix.
  if (auto* none = Named<QAbstractButton>(&window, "RadioUseNone")) {
    none->click();
    Settle(300);
    Shot("backup-suffix-note");
  }
  window.CancelEdit();

  RestoreTabPictures(window, pages);
  RunningBackupPictures(window, pages);
  pages->setCurrentIndex(2);
  Settle(300);
  Shot("log-after-runs");
  return 0;
}
