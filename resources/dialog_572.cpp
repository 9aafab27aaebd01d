/*
 * Describes the buffer mismatch dialog in two variants, 572 and 575, that share one layout and
 * differ only in name and three labels. Each accessor builds its variant on the first call and
 * then returns the same object.
 */
#include "resources/dialogs.h"

namespace {

// Each string is both a box's title and the key by which controls name their box, so both uses
// must go through the same constant.
const char* const kSample = "Buffer (sample side)";
const char* const kMeniscus = "Meniscus Mismatch";
const char* const kReference = "Reference";

// One layout for both resources; massAndS names the buffer by Mb instead of D.
platform::DialogResource BufferMismatchLayout(bool massAndS) {
  using namespace platform;
  DialogResource d;
  d.name = massAndS ? "575" : "572";
  d.title = "Buffer Mismatch";
  // The boxes start at row 1, leaving row 0 to the unboxed check box that turns the model on.
  d.boxes = {{kSample, 0, 1}, {kMeniscus, 0, 2}, {kReference, 0, 3}};
  // Only the labels depend on the variant. Identifiers, order and positions are shared, so a
  // change to the control list below affects both dialogs.
  const char* value = massAndS ? "buffer Mb (sample side)" : "buffer D (sample side)";
  const char* reference = massAndS ? "reference Mb" : "reference D";
  const char* meniscus = massAndS ? "meniscus difference (s-r)" : "float meniscus difference (s-r)";
  // In the order of the transfer buffer; each edit sits left of the check box that names it.
  d.controls = {
      CheckControl(553, "turn on buffer mismatch model", 0, 0),
      CheckControl(554, "excess signal in sample side", 0, 1, {}, ControlState::Hidden),
      CheckControl(555, "excess signal in reference side", 0, 1, {}, ControlState::Hidden),
      EditControl(556, "", 0, 0, kSample),
      CheckControl(557, value, 1, 0, kSample),
      EditControl(558, "", 0, 1, kSample),
      CheckControl(559, "buffer s (sample side)", 1, 1, kSample),
      EditControl(560, "", 0, 2, kSample),
      CheckControl(561, "buffer signal", 1, 2, kSample),
      CheckControl(562, "with meniscus mismatch", 0, 0, kMeniscus),
      EditControl(563, "", 0, 1, kMeniscus),
      CheckControl(564, meniscus, 1, 1, kMeniscus),
      EditControl(565, "", 0, 2, kMeniscus),
      CheckControl(566, "relative concentration s/r", 1, 2, kMeniscus),
      CheckControl(567, "different buffer in reference", 0, 0, kReference),
      EditControl(568, "", 0, 1, kReference),
      CheckControl(569, reference, 1, 1, kReference),
      EditControl(570, "", 0, 2, kReference),
      CheckControl(571, "reference s", 1, 2, kReference),
  };
  return d;
}

}  // namespace

const platform::DialogResource& Dialog572() {
  // The static keeps the returned reference valid for the rest of the program.
  static const platform::DialogResource r = BufferMismatchLayout(false);
  return r;
}

const platform::DialogResource& Dialog575() {
  static const platform::DialogResource r = BufferMismatchLayout(true);
  return r;
}
