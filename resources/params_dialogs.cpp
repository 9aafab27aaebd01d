/*
 * Builds the whole set of layouts on first use, discrete then continuous, into a static vector
 * that is not changed afterwards, so the pointers handed out stay valid.
 */
#include "resources/params_dialogs.h"

#include <algorithm>
#include <string>

namespace {

const std::vector<platform::DialogResource>& Layouts() {
  static const std::vector<platform::DialogResource> all = [] {
    std::vector<platform::DialogResource> v;
    params_layout::AddDiscreteLayouts(v);
    params_layout::AddContinuousLayouts(v);
    return v;
  }();
  return all;
}

}  // namespace

const platform::DialogResource* ParamsDialogResource(int id) {
  const std::string name = std::to_string(id);
  for (const platform::DialogResource& r : Layouts())
    if (r.name == name) return &r;
  return nullptr;
}

std::vector<int> ParamsDialogResourceIds() {
  std::vector<int> ids;
  // std::stoi throws on a name that does not start with a number, so each layout's name has to be
  // its id in digits.
  for (const platform::DialogResource& r : Layouts()) ids.push_back(std::stoi(r.name));
  std::sort(ids.begin(), ids.end());
  return ids;
}
