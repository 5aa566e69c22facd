#pragma once

#include "hoiapi/apiresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class CApiOperations;
class CHOIDevMgr;

// The live state of the room for the control API: the state answer (busy, active scenes, the running
// operation), the start of a check and the drift the last check found. Event-loop thread.
class CApiLiveState
{
public:
    CApiLiveState(CHOIDevMgr& devMgr, CApiOperations& operations) : m_devMgr(devMgr), m_operations(operations)
    {
    }

    T_ApiResult State() const;
    // The body is empty or {"scene": NAME}.
    T_ApiResult StartCheck(const QByteArray& body);
    T_ApiResult Drift() const;
    // What a POST that started an operation answers with.
    static QJsonObject OperationOf(const QString& strKind, const QString& strScene);

private:
    CHOIDevMgr& m_devMgr;
    CApiOperations& m_operations;
};
