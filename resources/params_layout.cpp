/*
 * Turns the short list of controls a model shows into a complete dialog resource. The small
 * builders each make one Place, Pair, Component and AddOptions append several, and Relabel, Remove
 * and SetState then alter the layout in place by id. Build comes last: it walks BufferOrder and
 * emits one control for each id there, taken from the layout if present and hidden if not, so the
 * place of a buffered control in the result does not depend on the order in which the layout was
 * filled.
 */
#include "resources/params_layout.h"

#include <algorithm>

namespace params_layout {

namespace {

bool IsEditId(int id) {
  switch (id) {
    case 405:
    case 406:
    case 407:
    case 412:
    case 413:
    case 414:
    case 419:
    case 420:
    case 421:
    case 426:
    case 427:
    case 428:
    case 433:
    case 435:
    case 437:
    case 438:
    case 439:
    case 440:
    case 443:
      return true;
    default:
      return false;
  }
}

// The kind a control has unless its layout says otherwise: the two initial-distribution radio
// buttons, the edits, and check boxes for the rest.
Kind DefaultKind(int id) {
  if (id == 429 || id == 430) return Kind::Radio;
  return IsEditId(id) ? Kind::Edit : Kind::Check;
}

Place Placed(int id, std::string label, int column, int row, int span, ControlState state) {
  Place p;
  p.id = id;
  p.label = std::move(label);
  p.column = column;
  p.row = row;
  p.span = span;
  p.state = state;
  return p;
}

}  // namespace

const std::vector<int>& BufferOrder() {
  // 455 sits between 431 and 432, so the order is 31 + 1 + 23 = 55 ids and cannot be replaced by a
  // plain count from 401 to 455; the controls would no longer line up with the transfer buffer.
  static const std::vector<int> order = [] {
    std::vector<int> ids;
    for (int id = 401; id <= 431; ++id) ids.push_back(id);
    ids.push_back(455);
    for (int id = 432; id <= 454; ++id) ids.push_back(id);
    return ids;
  }();
  return order;
}

Place Check(int id, std::string label, int pair, int row, ControlState state) {
  return Placed(id, std::move(label), 2 * pair, row, 1, state);
}
Place Edit(int id, int pair, int row, ControlState state) {
  return Placed(id, "", 2 * pair + 1, row, 1, state);
}
Place LabeledEdit(int id, std::string label, int pair, int row, ControlState state) {
  return Placed(id, std::move(label), 2 * pair, row, 2, state);
}
Place WideCheck(int id, std::string label, int pair, int row, ControlState state) {
  return Placed(id, std::move(label), 2 * pair, row, 2, state);
}
Place Text(int id, std::string label, int pair, int row) {
  return Placed(id, std::move(label), 2 * pair, row, 2, kShown);
}
Place Radio(int id, std::string label, int group, int column, int row, ControlState state) {
  Place p = Placed(id, std::move(label), column, row, 1, state);
  p.kind = Kind::Radio;
  p.group = group;
  return p;
}

void Pair(Layout& l, int checkId, int editId, const std::string& label, int pair, int row,
          ControlState state) {
  l.push_back(Check(checkId, label, pair, row, state));
  l.push_back(Edit(editId, pair, row, state));
}

void Component(Layout& l, int k, const std::string& title, const std::string& c, const std::string& mOrD,
               const std::string& s, int pair, ControlState state) {
  // Each component takes seven consecutive ids: the include check, three fit checks, then their
  // three edits, so an edit's id is its check's plus 3. For k = 2 the base is 408, with checks 409
  // to 411 and edits 412 to 414.
  const int base = 401 + 7 * (k - 1);
  l.push_back(WideCheck(base, title, pair, 0, state));
  Pair(l, base + 1, base + 4, c, pair, 1, state);
  Pair(l, base + 2, base + 5, mOrD, pair, 2, state);
  Pair(l, base + 3, base + 6, s, pair, 3, state);
}

void AddOptions(Layout& l, int row, const Options& o) {
  if (o.ti) l.push_back(WideCheck(431, o.ti, 0, row));
  if (o.ri) l.push_back(WideCheck(455, o.ri, 1, row));
  // The three pairs have fixed places, so an option left out leaves a gap and the others do not
  // move.
  if (o.baseline) Pair(l, 432, 433, "Baseline", 0, row + 1);
  if (o.meniscus) Pair(l, 434, 435, "Meniscus", 1, row + 1);
  if (o.bottom) Pair(l, 436, 437, "Bottom", 2, row + 1);
}

// The pointer leads into the vector: it is good only until the layout grows or Remove shifts its
// elements.
Place* Find(Layout& l, int id) {
  for (Place& p : l)
    if (p.id == id) return &p;
  return nullptr;
}

void Relabel(Layout& l, int id, std::string label) {
  if (Place* p = Find(l, id)) p->label = std::move(label);
}

void Remove(Layout& l, std::initializer_list<int> ids) {
  l.erase(
      std::remove_if(l.begin(), l.end(),
                     [&](const Place& p) { return std::find(ids.begin(), ids.end(), p.id) != ids.end(); }),
      l.end());
}

void SetState(Layout& l, int id, ControlState state) {
  if (Place* p = Find(l, id)) p->state = state;
}

platform::DialogResource Build(int id, std::string title, const Layout& shown) {
  platform::DialogResource d;
  d.name = std::to_string(id);
  d.title = std::move(title);
  auto control = [](const Place& p, Kind kind) {
    platform::ControlDef c;
    c.id = p.id;
    c.kind = kind;
    c.label = p.label;
    c.state = p.state;
    c.column = p.column;
    c.row = p.row;
    c.columnSpan = p.span;
    // Radio buttons without a group, such as 429 and 430 when hidden, fall into group 1; other
    // kinds get 0.
    c.group = kind == Kind::Radio ? (p.group ? p.group : 1) : 0;
    return c;
  };
  for (int bufferId : BufferOrder()) {
    // The first match wins, so a second Place with the same id is left out.
    auto it = std::find_if(shown.begin(), shown.end(), [&](const Place& p) { return p.id == bufferId; });
    if (it == shown.end()) {
      Place hidden;
      hidden.id = bufferId;
      hidden.state = ControlState::Hidden;
      d.controls.push_back(control(hidden, DefaultKind(bufferId)));
    } else {
      d.controls.push_back(control(*it, it->kind == Kind::Static ? DefaultKind(bufferId) : it->kind));
    }
  }
  // An id that is neither in the buffer order nor at least kFirstStaticId is taken by neither loop
  // and does not reach the dialog.
  for (const Place& p : shown)
    if (p.id >= kFirstStaticId) d.controls.push_back(control(p, Kind::Static));
  return d;
}

}  // namespace params_layout
