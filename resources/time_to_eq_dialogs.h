#pragma once
// The two layouts of the time-to-equilibrium dialog TimeToEQPBox ("Parameters For Optimizing Time
// To Equilibrium"): 942 in the Fenk build, 926 in the other builds.  They hold the same controls in
// the same order (the order of the dialog's transfer buffer) and differ in their arrangement and in
// the texts of 924 and 640.  Five controls of the original layout had no function (641, 622, 613,
// 630 and edit 419): the dialog makes no object for them, so they are left out.

#include "platform/core/param_dialog.h"

const platform::DialogResource& Dialog942();
const platform::DialogResource& Dialog926();
