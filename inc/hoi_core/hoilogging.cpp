#include "hoilogging.h"

// Debug traces are off unless asked for, e.g. QT_LOGGING_RULES="hoi.comm.debug=true".
Q_LOGGING_CATEGORY(lcHoiProd, "hoi.prod", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHoiComm, "hoi.comm", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHoiDev, "hoi.dev", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHoiScene, "hoi.scene", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHoiIr, "hoi.ir", QtInfoMsg)
