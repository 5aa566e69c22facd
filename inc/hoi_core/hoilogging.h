#pragma once

#include <QLoggingCategory>

// One category per area of the core; the operation log the user sees is a separate thing
// (the manager's OnProgressLog lines).
Q_DECLARE_LOGGING_CATEGORY(lcHoiProd)
Q_DECLARE_LOGGING_CATEGORY(lcHoiComm)
Q_DECLARE_LOGGING_CATEGORY(lcHoiDev)
Q_DECLARE_LOGGING_CATEGORY(lcHoiScene)
Q_DECLARE_LOGGING_CATEGORY(lcHoiIr)
