#pragma once
// The main window's toolbar: its four pages, the buttons on them, and what each button opens.
// toolbar_buttons.cpp is the one place that lists them: a window's issue puts its button on by
// giving the button's entry the function that opens the window. A button without one (its
// window is not built yet) stays off its page; so does a separator without a built button on
// both sides.
//
// Main (GUI) thread only.

#include <string>
#include <vector>

class TfrmMainStation;

namespace cv {

struct TToolbarButtonDef {
  const char* Name;     // component name ("PNGSetGood"): the button's object name and picture
  const char* Caption;  // below the picture
  // Opens the button's window (modally, owned by the main window) or page; nullptr while the
  // window is not built.
  void (*Open)(TfrmMainStation& Window);
};

struct TToolbarPageDef {
  const char* Caption;               // on the page strip
  std::vector<const char*> Slots;    // button names left to right; nullptr a separator
};

const std::vector<TToolbarButtonDef>& ToolbarButtonDefs();
const std::vector<TToolbarPageDef>& ToolbarPageDefs();
// The entry named Name, or nullptr.
const TToolbarButtonDef* FindToolbarButton(const std::string& Name);

// The slots of a page that are shown: built buttons in order, and the separators that stand
// between two of them.
std::vector<const char*> ShownSlots(const TToolbarPageDef& Page);

// Opens Path of the product's web site (StnCfg.txt's second line) in the desktop's browser;
// without a site address the operator is told where to set it.
void OpenWebSitePage(const TfrmMainStation& Window, const std::string& Path);

}  // namespace cv
