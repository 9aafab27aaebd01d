#include "scandata/initial_data.h"

#include <initializer_list>

#include "numerics/nrutil.h"
#include "scandata/globals.h"

void FreeInitialData() {
  for (float** array : {&pInitScanRadius, &pInitScanSignal, &pInitScanStdDev}) {
    if (*array) free_vector(*array, 1, nInitScanPoints);
    *array = nullptr;
  }
  nInitScanPoints = 0;
}
