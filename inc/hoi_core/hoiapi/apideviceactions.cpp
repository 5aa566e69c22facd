#include "apideviceactions.h"

#include "hoiapi/apideviceid.h"
#include "hoiapi/apieventhub.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiirctrl/ircodedb.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaEnum>

namespace {
const char* const kBusy = "the console is busy with a search, an apply or a check";

QString Tr(const char* szText)
{
    return QCoreApplication::translate("CApiDeviceActions", szText);
}

bool IsBaudRate(int nBaud)
{
    const QMetaEnum meta = QMetaEnum::fromType<CHOIDev::BaudRateType>();
    return meta.valueToKey(nBaud) != nullptr;
}

QString FailureText(E_CommResult eResult)
{
    switch (eResult) {
    case E_CR_CONNECT_TIMEOUT:
        return "the device could not be connected";
    case E_CR_TIMEOUT:
        return "the device did not answer in time";
    default:
        return "the device reported a failure";
    }
}

int ParityOf(const QString& strParity)
{
    if (strParity == "odd")
        return CHOIDev::PAR_ODD;
    if (strParity == "even")
        return CHOIDev::PAR_EVEN;
    return strParity == "none" ? CHOIDev::PAR_NONE : 0;
}
} // namespace

CApiDeviceActions::CApiDeviceActions(CHOIDevMgr& devMgr, CApiEventHub& hub, QObject* pParent)
    : QObject(pParent), m_devMgr(devMgr), m_hub(hub)
{
    connect(&devMgr, &CHOIDevMgr::OnDevCmdCompleted, this, &CApiDeviceActions::slotOnDevCmdCompleted);
    connect(&devMgr, &CHOIDevMgr::OnDeviceNotify, this, [this](CHOIDev* pDev, E_DeviceNotify eNotify) {
        if (eNotify == E_DN_REMOVED)
            m_hashPending.remove(pDev);
    });
}

CApiDeviceActions::~CApiDeviceActions() = default;

T_ApiResult CApiDeviceActions::Device(const QString& strKey, const QString& strAction, const QByteArray& body)
{
    CHOIDev* pDev = ApiDeviceId::Find(m_devMgr, strKey);
    if (!pDev)
        return T_ApiResult::Error(404, "no such device");
    T_ApiResult result;
    const SendFn fnSend = Parse(strAction, QJsonDocument::fromJson(body).object(), result);
    if (!fnSend || !Supports(pDev, strAction, result))
        return result;
    if (m_devMgr.IsBusy() || m_hashPending.contains(pDev))
        return T_ApiResult::Error(409, kBusy);
    if (!Send(pDev, strAction, fnSend))
        return T_ApiResult::Error(422, Tr("Device('%1') cannot be reached.").arg(pDev->GetName()));
    return T_ApiResult::Json(
        202, QJsonDocument(QJsonObject{{"device", ApiDeviceId::Of(*pDev)}, {"action", strAction}}));
}

T_ApiResult CApiDeviceActions::SceneCec(const QString& strName, const QByteArray& body)
{
    const CHOIScene* pScene = m_devMgr.FindScene(strName);
    if (!pScene)
        return T_ApiResult::Error(404, "no such scene");
    T_ApiResult result;
    const SendFn fnSend = ParseCec(QJsonDocument::fromJson(body).object(), result);
    if (!fnSend)
        return result;
    if (m_devMgr.IsBusy())
        return T_ApiResult::Error(409, kBusy);
    QJsonArray devices;
    for (const T_SceneCell& cell : pScene->GetCells()) {
        T_ApiResult unsupported;
        if (cell.pRx && !m_hashPending.contains(cell.pRx) && Supports(cell.pRx, "cec", unsupported) &&
            Send(cell.pRx, "cec", fnSend))
            devices.append(ApiDeviceId::Of(*cell.pRx));
    }
    if (devices.isEmpty())
        return T_ApiResult::Error(422, Tr("No RX of scene '%1' takes CEC commands now.").arg(strName));
    return T_ApiResult::Json(
        202, QJsonDocument(QJsonObject{{"scene", strName}, {"action", "cec"}, {"devices", devices}}));
}

CApiDeviceActions::SendFn CApiDeviceActions::Parse(const QString& strAction, const QJsonObject& body,
                                                   T_ApiResult& result)
{
    if (strAction == "cec")
        return ParseCec(body, result);
    if (strAction == "ir")
        return ParseIr(body, result);
    if (strAction == "serial")
        return ParseSerial(body, result);
    return ParseOsd(body, result);
}

CApiDeviceActions::SendFn CApiDeviceActions::ParseCec(const QJsonObject& body, T_ApiResult& result)
{
    const QString strCommand = body.value("command").toString();
    if (strCommand != "on" && strCommand != "standby") {
        result =
            T_ApiResult::Error(400, "the body must be {\"command\": \"on\"} or {\"command\": \"standby\"}");
        return {};
    }
    return [bOn = strCommand == "on"](CHOIDev* pDev) { return pDev->SendCec(bOn); };
}

CApiDeviceActions::SendFn CApiDeviceActions::ParseIr(const QJsonObject& body, T_ApiResult& result)
{
    const QString strKey = body.value("key").toString();
    if (strKey.isEmpty()) {
        result = T_ApiResult::Error(400, "the body must be {\"key\": NAME}");
        return {};
    }
    if (!m_pIrDb)
        m_pIrDb = std::make_unique<CIrCodeDb>();
    return [this, strKey](CHOIDev* pDev) { return pDev->SendIrKey(m_pIrDb.get(), pDev->GetIrDev(), strKey); };
}

CApiDeviceActions::SendFn CApiDeviceActions::ParseSerial(const QJsonObject& body, T_ApiResult& result)
{
    const QString strText = body.value("text").toString();
    const int nBaud = body.value("baud").toInt(CHOIDev::BAUD9600);
    const int nParity = ParityOf(body.value("parity").toString("none"));
    const int nDataBits = body.value("dataBits").toInt(8);
    const int nStopBits = body.value("stopBits").toInt(1);
    const bool bCrLf = body.value("crlf").toBool(false);
    if (!body.value("text").isString() || !IsBaudRate(nBaud) || nParity == 0 || nDataBits < 5 ||
        nDataBits > 8 || (nStopBits != 1 && nStopBits != 2)) {
        result = T_ApiResult::Error(
            400, "the body must be {\"text\": TEXT, \"baud\": 9600, \"parity\": "
                 "\"none\" | \"odd\" | \"even\", \"dataBits\": 5 to 8, \"stopBits\": 1 | 2}");
        return {};
    }
    return [=](CHOIDev* pDev) {
        return pDev->SendSerialMsg(strText, bCrLf, nBaud, nDataBits, CHOIDev::ParityType(nParity), nStopBits);
    };
}

CApiDeviceActions::SendFn CApiDeviceActions::ParseOsd(const QJsonObject& body, T_ApiResult& result)
{
    if (!body.value("on").isBool()) {
        result = T_ApiResult::Error(400, "the body must be {\"on\": true} or {\"on\": false}");
        return {};
    }
    return [bOn = body.value("on").toBool()](CHOIDev* pDev) { return pDev->SetOsd(bOn); };
}

bool CApiDeviceActions::Supports(const CHOIDev* pDev, const QString& strAction, T_ApiResult& result) const
{
    const CDeviceCaps& caps = m_devMgr.DevCaps();
    const bool bSupported = strAction == "cec"      ? caps.IsCecEnable(pDev)
                            : strAction == "ir"     ? caps.IsIrEnable(pDev) && !pDev->GetIrDev().isEmpty()
                            : strAction == "serial" ? caps.IsRs232Enable(pDev)
                                                    : caps.IsOsdEnable(pDev);
    if (!bSupported)
        result = T_ApiResult::Error(
            422, strAction == "ir"
                     ? Tr("Device('%1') has no infrared remote type chosen.").arg(pDev->GetName())
                     : Tr("Device('%1') does not take this action.").arg(pDev->GetName()));
    return bSupported;
}

bool CApiDeviceActions::Send(CHOIDev* pDev, const QString& strAction, const SendFn& fnSend)
{
    if (!fnSend(pDev))
        return false;
    m_hashPending.insert(pDev, {strAction, strAction == "ir" ? E_CO_IR : E_CO_COMMAND});
    return true;
}

void CApiDeviceActions::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    const auto it = m_hashPending.constFind(pDev);
    if (it == m_hashPending.cend() || it->eObject != emCtrlObj)
        return;
    QJsonObject event{{"device", ApiDeviceId::Of(*pDev)},
                      {"action", it->strAction},
                      {"result", eResult == E_CR_SUCCEED ? "ok" : "failed"}};
    if (eResult != E_CR_SUCCEED)
        event.insert("error", FailureText(eResult));
    m_hashPending.erase(it);
    m_hub.Publish("action", event);
}
