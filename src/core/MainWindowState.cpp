// The main window's control states and its place on the screens.
#include "core/MainWindowState.h"

#include <algorithm>

namespace core {

ControlStates DecideControlStates(const WindowState& s) {
  const bool browse = !s.editMode && !s.busy;
  const bool onProject = browse && s.hasProject;
  ControlStates c;
  c.projectBox = browse;
  c.addProject = browse;
  c.editProject = onProject;
  c.saveProject = s.editMode && !s.busy;
  c.cancelEdit = s.editMode && !s.busy;
  c.renameProject = onProject;
  c.copyProject = !s.busy && s.hasProject;  // also in edit mode: the copy takes the edits
  c.deleteProject = onProject;
  c.preferences = browse;
  c.startBackup = onProject;
  c.startRestore = browse;
  c.exit = !s.busy;
  c.tabs = !s.busy;
  c.projectGroups = s.editMode;
  c.trayBackups = !s.busy && s.hasProject;
  c.firstStart = !s.hasProject;
  if (s.readOnly) {
    c = ControlStates();
    c.exit = !s.busy;
    c.tabs = !s.busy;
  }
  return c;
}

namespace {

// The area two rectangles share (0 when they do not meet).
long long Overlap(const WindowRect& a, const WindowRect& b) {
  const long long w =
      std::min<long long>(a.left + a.width, b.left + b.width) - std::max<long long>(a.left, b.left);
  const long long h =
      std::min<long long>(a.top + a.height, b.top + b.height) - std::max<long long>(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

WindowRect WithFrame(const WindowRect& client, const FrameMargins& f) {
  return {client.left - f.left, client.top - f.top, client.width + f.left + f.right,
          client.height + f.top + f.bottom};
}

// Moves a frame so that it lies wholly on the screen; one larger than the screen keeps its top
// left corner (and so its title bar) on it.
int Inside(int position, int length, int screenStart, int screenLength) {
  return std::max(screenStart, std::min(position, screenStart + screenLength - length));
}

}  // namespace

Placement PlaceMainWindow(const PlacementRequest& r) {
  Placement p;
  p.minimum = r.minimum;
  if (r.screens.empty()) {
    p.geometry = {0, 0, std::max(r.natural.width, r.minimum.width),
                  std::max(r.natural.height, r.minimum.height)};
    return p;
  }
  // The screen the stored place overlaps most; none when it lies off every screen.
  std::optional<std::size_t> screen;
  if (r.stored) {
    long long best = 0;
    const WindowRect frame = WithFrame(*r.stored, r.frame);
    for (std::size_t i = 0; i < r.screens.size(); ++i)
      if (long long shared = Overlap(frame, r.screens[i]); shared > best) {
        best = shared;
        screen = i;
      }
  }
  p.restored = screen.has_value();
  const WindowRect& area =
      r.screens[screen.value_or(std::min(r.defaultScreen, r.screens.size() - 1))];
  const FrameMargins& f = r.frame;
  const Size room{std::max(1, area.width - f.left - f.right),
                  std::max(1, area.height - f.top - f.bottom)};
  p.minimum = {std::min(r.minimum.width, room.width), std::min(r.minimum.height, room.height)};

  WindowRect& g = p.geometry;
  if (p.restored) {
    g = *r.stored;
  } else {
    g.width = std::max(r.natural.width, p.minimum.width);
    g.height = std::max(r.natural.height, p.minimum.height);
  }
  g.width = std::clamp(g.width, p.minimum.width, room.width);
  g.height = std::clamp(g.height, p.minimum.height, room.height);
  const int frameWidth = g.width + f.left + f.right;
  const int frameHeight = g.height + f.top + f.bottom;
  int frameLeft = g.left - f.left;
  int frameTop = g.top - f.top;
  if (!p.restored) {
    frameLeft = area.left + (area.width - frameWidth) / 2;
    frameTop = area.top + (area.height - frameHeight) / 2 - 14;
  }
  g.left = Inside(frameLeft, frameWidth, area.left, area.width) + f.left;
  g.top = Inside(frameTop, frameHeight, area.top, area.height) + f.top;
  return p;
}

}  // namespace core
