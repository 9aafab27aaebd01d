#pragma once
// Parameter dialogs declared as data.  A dialog resource is a table of its controls (id, kind,
// label, shown/disabled/hidden, place in a grid, group box); a transfer buffer has a table that
// binds control ids to its fields (a text of fixed size, or a 32-bit check state) with each text's
// number test.  BuildParamDialog joins the two into the ParamDialog that the dialog host runs
// (dialog_host.h); the command then adds what is its own: the invalid-entry caption and sound, a
// whole-dialog check (canClose), the handler of non-closing buttons.
//
//   const DialogResource& layout = Dialog631();                // resources/
//   ParamDialog d;
//   if (BuildParamDialog(layout, LammPBindings(), buffer, &d) != 0) ...  // a table is wrong
//   d.invalidCaption = "Input Error";
//   platform::dialogs().paramDialog(d);
//
// Thread: GUI thread (the dialog runs there); the tables are immutable data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/dialog_host.h"

namespace platform {

enum class ControlState { Shown, Disabled, Hidden };

// One control of a dialog resource.
struct ControlDef {
  int id = 0;
  ParamControl::Kind kind = ParamControl::Kind::Static;
  std::string label;
  ControlState state = ControlState::Shown;
  int column = 0;
  int row = -1;        // -1: the row after the previous control of the same box
  std::string box;     // the title of its group box; empty: none
  int group = 0;       // radio group
  int maxChars = 0;    // edits; 0: the bound field's size less its terminator
  int columnSpan = 1;  // columns of the grid it covers from column on
};

// Rows of a resource table.
inline ControlDef EditControl(int id, std::string label, int column, int row, std::string box = {},
                              ControlState state = ControlState::Shown) {
  return {id, ParamControl::Kind::Edit, std::move(label), state, column, row, std::move(box), 0, 0, 1};
}
inline ControlDef CheckControl(int id, std::string label, int column, int row, std::string box = {},
                               ControlState state = ControlState::Shown) {
  return {id, ParamControl::Kind::Check, std::move(label), state, column, row, std::move(box), 0, 0, 1};
}
inline ControlDef RadioControl(int id, std::string label, int group, int column, int row,
                               std::string box = {}, ControlState state = ControlState::Shown) {
  return {id, ParamControl::Kind::Radio, std::move(label), state, column, row, std::move(box), group, 0, 1};
}
inline ControlDef StaticControl(int id, std::string label, int column, int row, std::string box = {}) {
  return {id,
          ParamControl::Kind::Static,
          std::move(label),
          ControlState::Shown,
          column,
          row,
          std::move(box),
          0,
          0,
          1};
}
inline ControlDef ButtonControl(int id, std::string label, int column, int row, std::string box = {},
                                ControlState state = ControlState::Shown) {
  return {id, ParamControl::Kind::Button, std::move(label), state, column, row, std::move(box), 0, 0, 1};
}

struct DialogResource {
  std::string name;  // e.g. "631"
  std::string title;
  std::vector<ParamGroupBox> boxes;
  std::vector<ControlDef> controls;
  std::vector<std::pair<int, std::string>> buttons{{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
};

// One field of a transfer buffer, reached through the buffer's address.
struct FieldBinding {
  int id = 0;
  std::size_t capacity = 0;  // text fields: characters including the terminator; 0: a state
  std::function<std::string(const void* buffer)> get;
  std::function<void(void* buffer, const std::string& value)> set;
  bool (*test)(const char* text) = nullptr;  // the number test of a text; null: any text
};

// The binding table of one transfer buffer type.
template <class Buffer>
struct BindingTable {
  std::vector<FieldBinding> fields;
};

// A text field char[N] of the buffer: shown as its text, set with at most N - 1 characters.
template <class Buffer, std::size_t N>
FieldBinding TextField(int id, char (Buffer::*field)[N], bool (*test)(const char*) = nullptr) {
  FieldBinding b;
  b.id = id;
  b.capacity = N;
  b.test = test;
  b.get = [field](const void* buffer) {
    const char* text = static_cast<const Buffer*>(buffer)->*field;
    return std::string(text, strnlen(text, N));
  };
  b.set = [field](void* buffer, const std::string& value) {
    char* text = static_cast<Buffer*>(buffer)->*field;
    const std::size_t n = value.size() < N - 1 ? value.size() : N - 1;
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
  };
  return b;
}

// A check state (1 set, 0 clear) of a check box or radio button, shown as "1" or "0".
template <class Buffer>
FieldBinding StateField(int id, std::uint32_t Buffer::*field) {
  FieldBinding b;
  b.id = id;
  b.get = [field](const void* buffer) {
    return std::string(static_cast<const Buffer*>(buffer)->*field ? "1" : "0");
  };
  b.set = [field](void* buffer, const std::string& value) {
    static_cast<Buffer*>(buffer)->*field = value == "1" ? 1u : 0u;
  };
  return b;
}

// Status codes of BuildParamDialog.
enum ParamDialogBuildStatus : int {
  kParamDialogBuilt = 0,
  kParamDialogUnknownField = 1,    // a binding names an id the resource lacks
  kParamDialogUnboundControl = 2,  // an edit, check box or radio button has no binding
  kParamDialogKindMismatch = 3,    // a text bound to a check or radio control, or a state to an edit
};

// Joins a resource and a binding table over one buffer (which must outlive the dialog).  Controls
// come in the resource's order; a hidden control is also disabled.  Returns a status above.
int BuildParamDialogFromTables(const DialogResource& resource, const std::vector<FieldBinding>& bindings,
                               void* buffer, ParamDialog* dialog);

template <class Buffer>
int BuildParamDialog(const DialogResource& resource, const BindingTable<Buffer>& bindings, Buffer& buffer,
                     ParamDialog* dialog) {
  return BuildParamDialogFromTables(resource, bindings.fields, &buffer, dialog);
}

}  // namespace platform
