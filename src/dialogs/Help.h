// Help buttons: opening the user guide at the topic of a context number.
#pragma once

#include <functional>

namespace gui {

// Opens guide.html#context-<contextNumber> with the desktop's browser: from <program folder>/help/
// (the build tree), else from <program folder>/../share/doc/ovaruz/ (installed); or calls the
// installed handler instead. When the guide is in neither place, or the desktop does not open it,
// a message box says so and names the places looked at, or the file.
void ShowHelp(int contextNumber);

// Installs the handler ShowHelp calls instead of opening the guide (tests); an empty one removes
// it.
void SetHelpHandler(std::function<void(int contextNumber)> handler);

}  // namespace gui
