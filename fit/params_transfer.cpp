#include "fit/params_transfer.h"

#include <cstring>

void InitParamsTransfer(ParamsTransferBuffer& b) {
  std::memset(&b, 0, sizeof b);
  b.st401 = 1, b.st402 = 1, b.st403 = 0, b.st404 = 1;
  b.st408 = 1, b.st409 = 1, b.st410 = 0, b.st411 = 1;
  b.st415 = 1, b.st416 = 1, b.st417 = 0, b.st418 = 1;
  b.st422 = 1, b.st423 = 1, b.st424 = 0, b.st425 = 1;
  b.st429 = 0, b.st430 = 1;
  b.st431 = 1, b.st455 = 0, b.st432 = 0;
  b.st441 = 1, b.st442 = 0;
}
