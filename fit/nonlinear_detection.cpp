#include "fit/nonlinear_detection.h"

int TransformModelNonlinearDetection() { return 0; }
