#pragma once

#include "hoiapi/apiresult.h"
#include "hoicomm/commdefs.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CApiEventHub;
class CHOIDev;
class CHOIDevMgr;
class CIrCodeDb;

// What a button panel makes the equipment behind a device do: CEC power, an infrared key of the device's
// chosen remote type, a serial message, the on-screen display; and CEC power for every RX of a scene.
// Each goes through the device's own operation and is answered at once; its result comes as an
// "action" event when the device has reported it. Event-loop thread.
class CApiDeviceActions : public QObject
{
    Q_OBJECT

public:
    CApiDeviceActions(CHOIDevMgr& devMgr, CApiEventHub& hub, QObject* pParent = nullptr);
    ~CApiDeviceActions() override;

    // strAction is "cec", "ir", "serial" or "osd".
    T_ApiResult Device(const QString& strKey, const QString& strAction, const QByteArray& body);
    T_ApiResult SceneCec(const QString& strName, const QByteArray& body);

private:
    using SendFn = std::function<bool(CHOIDev*)>;
    struct T_Pending
    {
        QString strAction;
        E_ControlObject eObject = E_CO_COMMAND;
    };

    // The operation the body asks for, or the refusal in result.
    SendFn Parse(const QString& strAction, const QJsonObject& body, T_ApiResult& result);
    static SendFn ParseCec(const QJsonObject& body, T_ApiResult& result);
    SendFn ParseIr(const QJsonObject& body, T_ApiResult& result);
    static SendFn ParseSerial(const QJsonObject& body, T_ApiResult& result);
    static SendFn ParseOsd(const QJsonObject& body, T_ApiResult& result);
    // Whether the device takes the action at all; refused in result otherwise.
    bool Supports(const CHOIDev* pDev, const QString& strAction, T_ApiResult& result) const;
    bool Send(CHOIDev* pDev, const QString& strAction, const SendFn& fnSend);
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);

    CHOIDevMgr& m_devMgr;
    CApiEventHub& m_hub;
    // Opened on first use, on the event-loop thread.
    std::unique_ptr<CIrCodeDb> m_pIrDb;
    QHash<CHOIDev*, T_Pending> m_hashPending;
};
