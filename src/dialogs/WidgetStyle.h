// How the program's own widgets look beyond the desktop's style: the note label that says what is
// wrong with the inputs or an archive, and the frame that shows which list or grid has the
// keyboard focus.
#pragma once

class QLabel;
class QWidget;

namespace gui {

// A hidden, word-wrapped label in the program's warning colour, named name; callers set its text
// and show it while there is something to say.
QLabel* NewNoteLabel(const char* name, QWidget* parent);

// Frames every list and grid under window: a plain frame, drawn in the highlight colour while it
// has the keyboard focus.
void ShowFocusFrames(QWidget* window);

}  // namespace gui
