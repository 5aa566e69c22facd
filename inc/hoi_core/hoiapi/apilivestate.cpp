#include "apilivestate.h"

#include "hoiapi/apijson.h"
#include "hoiapi/apioperations.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

#include <QJsonArray>

T_ApiResult CApiLiveState::State() const
{
    QJsonArray active;
    for (int i = 0; i < m_devMgr.SceneCount(); ++i) {
        if (m_devMgr.ActiveScenes().IsActive(m_devMgr.SceneAt(i)))
            active.append(m_devMgr.SceneAt(i)->GetName());
    }
    return T_ApiResult::Json(200, QJsonDocument(QJsonObject{{"busy", m_devMgr.IsBusy()},
                                                            {"active", active},
                                                            {"operation", m_operations.Current()}}));
}

T_ApiResult CApiLiveState::StartCheck(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue scene = doc.object().value("scene");
    if (!body.trimmed().isEmpty() && (!doc.isObject() || !(scene.isString() || scene.isUndefined())))
        return T_ApiResult::Error(400,
                                  "the body must be empty or a JSON object such as {\"scene\": \"Lobby\"}");
    CHOIScene* pScene = nullptr;
    if (scene.isString() && !(pScene = m_devMgr.FindScene(scene.toString())))
        return T_ApiResult::Error(404, "no such scene");
    if (m_devMgr.IsBusy())
        return T_ApiResult::Error(409, "the console is busy with a search, an apply or a check");
    const QString strScene = pScene ? pScene->GetName() : QString();
    m_operations.ExpectCheckOf(strScene);
    if (!m_devMgr.StartCheck(pScene)) {
        m_operations.ExpectCheckOf(QString());
        return T_ApiResult::Error(422, "there is no RX to check");
    }
    return T_ApiResult::Json(202, QJsonDocument(OperationOf("check", strScene)));
}

T_ApiResult CApiLiveState::Drift() const
{
    QJsonArray drift;
    for (const T_Drift& entry : m_devMgr.Check().LastDrift())
        drift.append(ApiJson::Drift(entry));
    return T_ApiResult::Json(200, QJsonDocument(drift));
}

QJsonObject CApiLiveState::OperationOf(const QString& strKind, const QString& strScene)
{
    return QJsonObject{
        {"operation", QJsonObject{{"kind", strKind}, {"scene", ApiJson::TextOrNull(strScene)}}}};
}
