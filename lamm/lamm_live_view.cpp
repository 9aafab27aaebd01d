/*
 * Keeps the program's single live-view pointer, null until set, without owning or locking it.
 */
#include "lamm/lamm_live_view.h"

namespace {

LammLiveView* gLiveView = nullptr;

}  // namespace

LammLiveView* SetLammLiveView(LammLiveView* view) {
  LammLiveView* previous = gLiveView;
  gLiveView = view;
  return previous;
}

LammLiveView* GetLammLiveView() { return gLiveView; }
