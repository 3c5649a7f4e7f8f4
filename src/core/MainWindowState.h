// MainWindowState: what the main window decides without a display: which commands are enabled in
// its present state, and where and how large the window opens on the screens there are now.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/GlobalSettings.h"

namespace core {

// The main window's state as far as its commands care.
struct WindowState {
  bool hasProject = false;  // the project box lists at least one project
  bool editMode = false;    // the Backup tab is being edited
  bool busy = false;        // a backup or restore runs
  bool readOnly = false;    // a data file is not fit to be read or written: nothing may change
};

// Which of the main window's controls are enabled.
struct ControlStates {
  bool projectBox = false;
  bool addProject = false;
  bool editProject = false;
  bool saveProject = false;
  bool cancelEdit = false;
  bool renameProject = false;
  bool copyProject = false;
  bool deleteProject = false;
  bool preferences = false;
  bool startBackup = false;
  bool startRestore = false;  // restores need no project: the Restore tab browses any folder
  bool exit = false;
  bool tabs = false;
  bool projectGroups = false;  // the Backup tab's inputs
  bool trayBackups = false;    // the tray's "Backup Project" items
  bool firstStart = false;     // the Backup tab shows the call to create a first project
};

// Browse mode enables the project commands, edit mode only Save and Cancel; a run locks all but
// the tabs' contents; commands that act on a project stay off while there is none. Read-only
// leaves only the tabs (to look) and Exit.
ControlStates DecideControlStates(const WindowState& state);

struct Size {
  int width = 0;
  int height = 0;
};

// What the window manager adds around the window's client area.
struct FrameMargins {
  int left = 0;
  int top = 0;  // the title bar
  int right = 0;
  int bottom = 0;
};

struct PlacementRequest {
  std::optional<WindowRect> stored;  // the client area at the last exit
  std::vector<WindowRect> screens;   // each screen's available area (panels left out)
  std::size_t defaultScreen = 0;     // where a window without a usable stored place opens
  Size natural;                      // the size the layouts ask for
  Size minimum{1024, 700};
  FrameMargins frame;
};

struct Placement {
  WindowRect geometry;    // the client area
  Size minimum;           // the requested minimum, or the screen's available size if smaller
  bool restored = false;  // the stored place was used (else the window is centred)
};

// The stored place when any part of it lies on a screen, moved and shrunk (or grown to the
// minimum) as little as needed for the whole window, title bar included, to lie on the screen it
// overlaps most; else the natural size (at least the minimum, at most the screen) centred on the
// default screen, 14 pixels above the middle. With no screen at all, the natural size at the
// origin.
Placement PlaceMainWindow(const PlacementRequest& request);

}  // namespace core
