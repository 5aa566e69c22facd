#pragma once

#include "hoiprod/devcapabilities.h"

#include <QList>

class CHOIDev;

// A device as the catalogue's capability questions see it (its host name and its side); none for no
// device, which asks about the installation as a whole.
CDevCapabilities::Dev CapDevOf(const CHOIDev* pDev);
QList<CDevCapabilities::T_Dev> CapDevsOf(const QList<CHOIDev*>& listDevs);
