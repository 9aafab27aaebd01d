#pragma once
// The value of each editable marker (MarkerKind, app/globals.h), in the units of the data plot's x
// (cm for radial scans): the model's meniscus, bottom, fit limits and fit bounds; the reference
// meniscus is Meniscus - xBufMeniscusDiff.  0 means not set.  GUI thread only.

float MarkerValue(int kind);
