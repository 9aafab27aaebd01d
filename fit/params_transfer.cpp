/*
 * Sets the start-up contents of the parameter dialog's transfer buffer and maps control ids to its
 * fields. The table holds member pointers rather than addresses, so one table serves any buffer.
 */
#include "fit/params_transfer.h"

#include <cstring>

void InitParamsTransfer(ParamsTransferBuffer& b) {
  // Comes first, as it would wipe the states set below; it also makes each edit an empty string.
  // Clearing bytes is valid only while the struct holds nothing but plain integers and character
  // arrays.
  std::memset(&b, 0, sizeof b);
  b.st401 = 1, b.st402 = 1, b.st403 = 0, b.st404 = 1;
  b.st408 = 1, b.st409 = 1, b.st410 = 0, b.st411 = 1;
  // The two radio states exclude each other, so exactly one of 429 and 430 may be 1.
  b.st415 = 1, b.st416 = 1, b.st417 = 0, b.st418 = 1;
  b.st422 = 1, b.st423 = 1, b.st424 = 0, b.st425 = 1;
  b.st429 = 0, b.st430 = 1;
  b.st431 = 1, b.st455 = 0, b.st432 = 0;
  b.st441 = 1, b.st442 = 0;
}

const platform::BindingTable<ParamsTransferBuffer>& ParamsBindings() {
  using B = ParamsTransferBuffer;
  using platform::StateField;
  using platform::TextField;
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. Each id must be paired with the field of the same number; a new field needs its own
  // entry here.
  static const platform::BindingTable<B> table{{
      StateField(401, &B::st401), StateField(402, &B::st402), StateField(403, &B::st403),
      StateField(404, &B::st404), TextField(405, &B::sz405),  TextField(406, &B::sz406),
      TextField(407, &B::sz407),  StateField(408, &B::st408), StateField(409, &B::st409),
      StateField(410, &B::st410), StateField(411, &B::st411), TextField(412, &B::sz412),
      TextField(413, &B::sz413),  TextField(414, &B::sz414),  StateField(415, &B::st415),
      StateField(416, &B::st416), StateField(417, &B::st417), StateField(418, &B::st418),
      TextField(419, &B::sz419),  TextField(420, &B::sz420),  TextField(421, &B::sz421),
      StateField(422, &B::st422), StateField(423, &B::st423), StateField(424, &B::st424),
      StateField(425, &B::st425), TextField(426, &B::sz426),  TextField(427, &B::sz427),
      TextField(428, &B::sz428),  StateField(429, &B::st429), StateField(430, &B::st430),
      StateField(431, &B::st431), StateField(455, &B::st455), StateField(432, &B::st432),
      TextField(433, &B::sz433),  StateField(434, &B::st434), TextField(435, &B::sz435),
      StateField(436, &B::st436), TextField(437, &B::sz437),  TextField(438, &B::sz438),
      TextField(439, &B::sz439),  TextField(440, &B::sz440),  StateField(441, &B::st441),
      StateField(442, &B::st442), TextField(443, &B::sz443),  StateField(444, &B::st444),
      StateField(445, &B::st445), StateField(446, &B::st446), StateField(447, &B::st447),
      StateField(448, &B::st448), StateField(449, &B::st449), StateField(450, &B::st450),
      StateField(451, &B::st451), StateField(452, &B::st452), StateField(453, &B::st453),
      StateField(454, &B::st454),
  }};
  return table;
}
