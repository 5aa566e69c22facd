#pragma once

#include "hoiprod/hoiglobal.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QSqlQuery;

// The infrared code database: one code per controlled-device type and key, in the table ControlTable of
// an SQLite file on the default connection. Read only; the file is opened for each query.
class CIrCodeDb
{
public:
    explicit CIrCodeDb(const QString& strFile = GetIrCodeDbFilePath());

    QStringList GetCtrlIds() const;
    QStringList GetKeyValues(const QString& strCtrlId) const;
    // The first row for the pair wins; false when there is none.
    bool GetIrCode(const QString& strCtrlId, const QString& strKeyValue, quint32& nIdCode,
                   quint32& nOperateCode, quint32& nFrequenceCode, QByteArray& executeCode) const;

private:
    // Runs one prepared query with its bound values and hands each row to onRow until it returns false.
    void RunQuery(const QString& strSql, const QVariantMap& binds,
                  const std::function<bool(const QSqlQuery&)>& onRow) const;

    QSqlDatabase m_db;
    QString m_strFile;
};
