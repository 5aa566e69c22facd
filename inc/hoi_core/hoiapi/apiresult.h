#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// What an endpoint group answers one request with: the status and the JSON body.
struct T_ApiResult
{
    int nStatus = 200;
    QJsonDocument body;

    static T_ApiResult Json(int nStatus, const QJsonDocument& doc) { return {nStatus, doc}; }
    static T_ApiResult Error(int nStatus, const QString& strText)
    {
        return {nStatus, QJsonDocument(QJsonObject{{"error", strText}})};
    }
};
