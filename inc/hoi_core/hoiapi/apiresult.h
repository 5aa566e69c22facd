#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>

// What an endpoint group answers one request with: the status and the JSON body.
struct T_ApiResult
{
    int nStatus = 200;
    QJsonDocument body;
    // A large body is made on the server's thread instead, from values the event loop copied for it, so
    // that the loop only copies them.
    std::function<QJsonDocument()> fnBody;

    static T_ApiResult Json(int nStatus, const QJsonDocument& doc) { return {nStatus, doc, {}}; }
    static T_ApiResult Error(int nStatus, const QString& strText)
    {
        return {nStatus, QJsonDocument(QJsonObject{{"error", strText}}), {}};
    }
};
