#pragma once
// How the layouts of the parameter dialog are written (params_dialog_*.cpp): each names only the
// controls its model shows, with their labels and places; Build completes it with the others of
// the dialog's 55 controls, hidden, in the order of the transfer buffer.
//
// Places are given in pairs of grid columns: pair p holds a check box in column 2p and the edit
// it marks in column 2p + 1; a labelled edit, a wide check box and a static text cover both.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/param_dialog.h"

namespace params_layout {

using platform::ControlState;
using Kind = platform::ParamControl::Kind;

constexpr ControlState kShown = ControlState::Shown;
constexpr ControlState kDisabled = ControlState::Disabled;

// Ids from kFirstStaticId on are static texts of a layout.
constexpr int kFirstStaticId = 2001;

struct Place {
  int id = 0;
  std::string label;
  int column = 0;
  int row = 0;
  int span = 1;
  ControlState state = kShown;
  Kind kind = Kind::Static;  // Static: the kind the id has in the dialog (edit, check, radio)
  int group = 0;             // radio buttons
};
using Layout = std::vector<Place>;

// The controls of the dialog in the order of its transfer buffer.
const std::vector<int>& BufferOrder();

// A check box in its pair's first column; an edit without label in its second.
Place Check(int id, std::string label, int pair, int row, ControlState state = kShown);
Place Edit(int id, int pair, int row, ControlState state = kShown);
// A labelled edit, a check box and a static text over both columns of a pair.
Place LabeledEdit(int id, std::string label, int pair, int row, ControlState state = kShown);
Place WideCheck(int id, std::string label, int pair, int row, ControlState state = kShown);
Place Text(int id, std::string label, int pair, int row);
// A radio button of a group in one column.
Place Radio(int id, std::string label, int group, int column, int row, ControlState state = kShown);

// A check box with its edit: the fit flag and the value of one parameter.
void Pair(Layout& l, int checkId, int editId, const std::string& label, int pair, int row,
          ControlState state = kShown);
// Component k (1..4) of the discrete family: its include check (title) over the concentration,
// M-or-D and s rows, each a check box with its edit.
void Component(Layout& l, int k, const std::string& title, const std::string& c, const std::string& mOrD,
               const std::string& s, int pair, ControlState state = kShown);
// The noise checks in one row, baseline, meniscus and bottom (each check with its edit) in the next.
struct Options {
  const char* ti = "FIT TI Noise";  // null: not shown
  const char* ri = "Fit RI Noise";
  bool baseline = true;
  bool meniscus = true;
  bool bottom = true;
};
void AddOptions(Layout& l, int row, const Options& options);

// Edits of a layout.
void Relabel(Layout& l, int id, std::string label);
void Remove(Layout& l, std::initializer_list<int> ids);
void SetState(Layout& l, int id, ControlState state);
Place* Find(Layout& l, int id);

// The resource: the shown controls of the layout, every other control of the dialog hidden, in
// the buffer's order, then the layout's static texts.
platform::DialogResource Build(int id, std::string title, const Layout& shown);

}  // namespace params_layout
