/*
 * Joins a dialog's control table with its field bindings into a ParamDialog whose controls read
 * and write the caller's buffer. Bindings without a control are refused first, then each control
 * is built and matched; the result is assigned only after the last check, so an error code leaves
 * *dialog untouched.
 */
#include "platform/core/param_dialog.h"

namespace platform {

int BuildParamDialogFromTables(const DialogResource& resource, const std::vector<FieldBinding>& bindings,
                               void* buffer, ParamDialog* dialog) {
  using Kind = ParamControl::Kind;
  ParamDialog d;
  d.resourceName = resource.name;
  d.title = resource.title;
  d.boxes = resource.boxes;
  d.buttons = resource.buttons;
  for (const FieldBinding& b : bindings) {
    bool found = false;
    for (const ControlDef& c : resource.controls) found = found || c.id == b.id;
    if (!found) return kParamDialogUnknownField;
  }
  for (const ControlDef& def : resource.controls) {
    ParamControl& c = d.controls.emplace_back();
    c.id = def.id;
    c.kind = def.kind;
    c.label = def.label;
    c.group = def.group;
    c.maxChars = def.maxChars;
    c.hidden = def.state == ControlState::Hidden;
    c.enabled = def.state == ControlState::Shown;
    c.column = def.column;
    c.row = def.row;
    c.columnSpan = def.columnSpan;
    c.box = def.box;
    const bool holdsData = def.kind == Kind::Edit || def.kind == Kind::Check || def.kind == Kind::Radio;
    const FieldBinding* binding = nullptr;
    // The search runs to the end, so the last of several bindings with one id wins.
    for (const FieldBinding& b : bindings)
      if (b.id == def.id) binding = &b;
    if (holdsData && !binding) return kParamDialogUnboundControl;
    if (binding) {
      // Edits need a capacity above 0 and checks or radios must have none; a binding on any other
      // kind is also a mismatch.
      if (!holdsData || (def.kind == Kind::Edit) != (binding->capacity > 0)) return kParamDialogKindMismatch;
      // The closures copy the binding but keep the bare buffer pointer, so the buffer must outlive
      // their use.
      c.get = [binding = *binding, buffer] { return binding.get(buffer); };
      c.set = [binding = *binding, buffer](const std::string& value) { binding.set(buffer, value); };
      if (binding->test)
        c.validate = [test = binding->test](const std::string& text) { return test(text.c_str()); };
      // An edit without its own limit takes one less than the capacity: 16 allows 15 characters.
      if (def.kind == Kind::Edit && c.maxChars == 0) c.maxChars = static_cast<int>(binding->capacity) - 1;
    }
  }
  *dialog = std::move(d);
  return kParamDialogBuilt;
}

}  // namespace platform
