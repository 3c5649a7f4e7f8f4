// Tests of the main window's decisions without a display: which commands each state enables, where
// the window opens on the screens there are, and its stored place in the Common section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "core/MainWindowState.h"

namespace core {

// Google Test finds this overload through the WindowRect's namespace and uses it in failure
// messages, so a wrong rectangle prints as width x height + left + top instead of raw bytes.
void PrintTo(const WindowRect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << "+" << r.left << "+" << r.top;
}

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MainWindowStateTest, CommandsFollowProjectEditAndRun) {
  // One row per window state, giving the expected enabled flag for each command group in the order
  // the braces below list them.
  struct Case {
    const char* name;
    WindowState state;
    bool edit, save, rename, copy, backup, restore, add, exit, trayBackups, firstStart;
  };
  const Case cases[] = {
      {"no project",
       {false, false, false},
       false,
       false,
       false,
       false,
       false,
       true,
       true,
       true,
       false,
       true},
      {"browse",
       {true, false, false},
       true,
       false,
       true,
       true,
       true,
       true,
       true,
       true,
       true,
       false},
      {"edit",
       {true, true, false},
       false,
       true,
       false,
       true,
       false,
       false,
       false,
       true,
       true,
       false},
      {"run",
       {true, false, true},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false},
      {"read-only",
       {true, false, false, true},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       false},
  };
  // Some controls have no column of their own and share one: cancel edit follows save, delete
  // follows rename, the project box and preferences follow add, the tabs follow exit, and project
  // groups follow the state's edit mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlStates s = DecideControlStates(c.state);
    EXPECT_EQ(s.editProject, c.edit);
    EXPECT_EQ(s.saveProject, c.save);
    EXPECT_EQ(s.cancelEdit, c.save);
    EXPECT_EQ(s.renameProject, c.rename);
    EXPECT_EQ(s.deleteProject, c.rename);
    EXPECT_EQ(s.copyProject, c.copy);
    EXPECT_EQ(s.startBackup, c.backup);
    EXPECT_EQ(s.startRestore, c.restore);
    EXPECT_EQ(s.addProject, c.add);
    EXPECT_EQ(s.projectBox, c.add);
    EXPECT_EQ(s.preferences, c.add);
    EXPECT_EQ(s.exit, c.exit);
    EXPECT_EQ(s.tabs, c.exit);
    EXPECT_EQ(s.trayBackups, c.trayBackups);
    // Project groups have no column; they are enabled exactly when the state is in edit mode.
    EXPECT_EQ(s.projectGroups, c.state.editMode);
    EXPECT_EQ(s.firstStart, c.firstStart);
  }
}

// Each case gives the screens, an optional stored rectangle, and the geometry, minimum size,
// restored flag and screen index the placement must produce.
TEST(MainWindowStateTest, PlacesTheWindowOnTheScreensThereAre) {
  using R = WindowRect;
  const R small{0, 0, 1366, 768};
  const R large{0, 0, 1920, 1080};
  const R right{1920, 0, 1366, 768};  // a second screen right of the large one
  const R tiny{0, 0, 800, 600};
  const std::optional<R> none;
  struct Case {
    const char* name;
    std::vector<R> screens;
    std::optional<R> stored;
    R expected;
    // The minimum size the placement reports; it shrinks when a screen cannot hold the requested
    // minimum plus the frame.
    Size minimum;
    bool restored;
    // Index into screens for the bound checks after the call, which must hold in every case.
    std::size_t screen;  // the screen the window ends up on
  };
  // Frames of 4 pixels and a title bar of 30; the layouts ask for 1052x792.
  const Case cases[] = {
      // Too tall for 768 with a title bar: as tall as fits, centred, title bar on the screen.
      {"first start, small screen", {small}, none, {157, 30, 1052, 734}, {1024, 700}, false, 0},
      {"first start, large screen", {large}, none, {434, 143, 1052, 792}, {1024, 700}, false, 0},
      {"screen below the minimum", {tiny}, none, {4, 30, 792, 566}, {792, 566}, false, 0},
      {"kept", {large}, R{100, 80, 1200, 800}, {100, 80, 1200, 800}, {1024, 700}, true, 0},
      {"title bar above the screen: moved down",
       {small},
       R{30, 10, 1100, 720},
       {30, 30, 1100, 720},
       {1024, 700},
       true,
       0},
      {"kept on the second screen",
       {large, right},
       R{2000, 50, 1100, 700},
       {2000, 50, 1100, 700},
       {1024, 700},
       true,
       1},
      {"second screen gone: ignored",
       {large},
       R{2000, 50, 1100, 700},
       {434, 143, 1052, 792},
       {1024, 700},
       false,
       0},
      {"partly off: moved on",
       {small},
       R{600, -20, 1100, 700},
       {262, 30, 1100, 700},
       {1024, 700},
       true,
       0},
      {"larger than the screen now: shrunk",
       {small},
       R{10, 40, 1800, 1000},
       {4, 30, 1358, 734},
       {1024, 700},
       true,
       0},
      {"smaller than the minimum: grown",
       {large},
       R{100, 100, 300, 200},
       {100, 100, 1024, 700},
       {1024, 700},
       true,
       0},
  };
  // Worked example, first start on the small screen: the width keeps 1052 and centres with left =
  // (1366 - 1052 - 4 - 4) / 2 + 4 = 157, while the height is cut to 768 - 30 - 4 = 734 and top is
  // 30, so the title bar starts at the screen's top edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementRequest r;
    r.screens = c.screens;
    r.stored = c.stored;
    // Every case asks for the same natural layout size of 1052x792.
    r.natural = {1052, 792};
    // Frame sizes that the checks below read as left, top, right and bottom.
    r.frame = {4, 30, 4, 4};
    // On the tiny screen the frame leaves 800 - 8 = 792 by 600 - 34 = 566, so both the geometry
    // and the minimum become 792x566; a stored rectangle partly off the small screen moves left to
    // 1366 - 4 - 1100 = 262.
    const Placement p = PlaceMainWindow(r);
    EXPECT_EQ(p.geometry, c.expected);
    EXPECT_EQ(p.minimum.width, c.minimum.width);
    EXPECT_EQ(p.minimum.height, c.minimum.height);
    EXPECT_EQ(p.restored, c.restored);
    // Whatever the case, the whole window, title bar included, lies on one screen.
    const R& area = c.screens[c.screen];
    // The outer frame, not only the client area, must lie inside the chosen screen, so subtracting
    // and adding the frame sizes checks the edges the user actually sees.
    EXPECT_GE(p.geometry.left - r.frame.left, area.left);
    EXPECT_GE(p.geometry.top - r.frame.top, area.top);
    EXPECT_LE(p.geometry.left + p.geometry.width + r.frame.right, area.left + area.width);
    EXPECT_LE(p.geometry.top + p.geometry.height + r.frame.bottom, area.top + area.height);
  }
}

// Saves the window place with the global settings, checks the raw text of the Common section, then
// loads it back.
TEST(MainWindowStateTest, WindowPlaceIsStoredAtExitAndReadBack) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  GlobalSettings s;
  s.projects = {"Docs"};
  s.currentProject = "Docs";
  // A negative left is valid on a screen placed left of the main one and must survive the round
  // trip unchanged.
  s.windowGeometry = WindowRect{-1200, 40, 1100, 720};
  s.windowMaximized = true;
  SaveGlobalSettings(folder, s);
  const std::string text = ReadFile(folder.ProjectIni());
  // The window keys must come directly after Enable schedule, in the order left, top, width,
  // height, maximized, each on its own line.
  EXPECT_NE(text.find("Enable schedule=1\nWindow Left=-1200\nWindow Top=40\nWindow Width=1100\n"
                      "Window Height=720\nWindow Maximized=1\n"),
            std::string::npos)
      << text;
  // Loading must give back the same rectangle and the maximized flag.
  GlobalSettings back = LoadGlobalSettings(folder);
  ASSERT_TRUE(back.windowGeometry);
  EXPECT_EQ(*back.windowGeometry, (WindowRect{-1200, 40, 1100, 720}));
  EXPECT_TRUE(back.windowMaximized);

  // A place missing a key, or without a size, counts as none.
  for (const char* common : {"[Common]\nWindow Top=4\nWindow Width=900\nWindow Height=700\n",
                             "[Common]\nWindow Left=0\nWindow Top=0\nWindow Width=0\n"
                             "Window Height=700\n"}) {
    // The first text lacks Window Left and the second has a width of 0; either one must load as no
    // stored place.
    WriteFile(folder.ProjectIni(), common);
    EXPECT_FALSE(LoadGlobalSettings(folder).windowGeometry) << common;
  }
}

}  // namespace
}  // namespace core
