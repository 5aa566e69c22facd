#include "hoilogging.h"

Q_LOGGING_CATEGORY(lcHoiProd, "hoi.prod")
Q_LOGGING_CATEGORY(lcHoiComm, "hoi.comm")
Q_LOGGING_CATEGORY(lcHoiDev, "hoi.dev")
Q_LOGGING_CATEGORY(lcHoiScene, "hoi.scene")
Q_LOGGING_CATEGORY(lcHoiIr, "hoi.ir")
