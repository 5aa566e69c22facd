/*
 * Looks up infrared codes in an SQLite file through three queries that share one path. Each public
 * method passes its SQL, its bound values and a row callback to RunQuery, which opens the file,
 * feeds the rows to the callback and closes the file again. A failure to open or to run a query is
 * only logged, so callers see it as an empty list or as false, just like a lookup without rows.
 */
#include "ircodedb.h"

#include "hoilogging.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Every code database shares the default connection; each query names its own file again, so databases
// of different files can live side by side.
CIrCodeDb::CIrCodeDb(const QString& strFile)
    : m_db(QSqlDatabase::contains()
               ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
               : QSqlDatabase::addDatabase("QSQLITE")),
      m_strFile(strFile)
{
    // Read only: a missing file must not be created empty.
    m_db.setConnectOptions("QSQLITE_OPEN_READONLY");
    m_db.setDatabaseName(m_strFile);
}

QStringList CIrCodeDb::GetCtrlIds() const
{
    QStringList ctrlIds;
    RunQuery("select distinct CtrlID from ControlTable;", {}, [&](const QSqlQuery& query) {
        ctrlIds << query.value(0).toString();
        return true;
    });
    return ctrlIds;
}

QStringList CIrCodeDb::GetKeyValues(const QString& strCtrlId) const
{
    QStringList keyValues;
    RunQuery("select KeyValue from ControlTable where CtrlID=:CtrlID;", {{":CtrlID", strCtrlId}},
             [&](const QSqlQuery& query) {
                 keyValues << query.value(0).toString();
                 return true;
             });
    return keyValues;
}

// The output arguments are written only when a row is found; on false they keep the caller's
// values.
bool CIrCodeDb::GetIrCode(const QString& strCtrlId, const QString& strKeyValue, quint32& nIdCode,
                          quint32& nOperateCode, quint32& nFrequenceCode, QByteArray& executeCode) const
{
    bool bFound = false;
    RunQuery("select IDCode,OperateCode,FrequenceCode,ExecuteCode from ControlTable where CtrlID=:CtrlID and "
             "KeyValue=:KeyValue;",
             {{":CtrlID", strCtrlId}, {":KeyValue", strKeyValue}}, [&](const QSqlQuery& query) {
                 // The number is read as 64 bits and cut to its low 32.
                 nIdCode = quint32(query.value(0).toULongLong());
                 nOperateCode = quint32(query.value(1).toULongLong());
                 nFrequenceCode = quint32(query.value(2).toULongLong());
                 executeCode = query.value(3).toByteArray();
                 bFound = true;
                 // Returning false ends the row loop, so later duplicates of the pair are not
                 // read.
                 return false;
             });
    return bFound;
}

void CIrCodeDb::RunQuery(const QString& strSql, const QVariantMap& binds,
                         const std::function<bool(const QSqlQuery&)>& onRow) const
{
    // A copy of a QSqlDatabase refers to the same connection, so this const method can still
    // rename, open and close it.
    QSqlDatabase db = m_db;
    db.setDatabaseName(m_strFile);
    if (!db.open()) {
        qCDebug(lcHoiIr) << "Cannot open" << m_strFile << db.lastError().text();
        return;
    }
    {
        // The inner block destroys the query before the connection it uses is closed.
        QSqlQuery query(db);
        const bool bPrepared = query.prepare(strSql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            query.bindValue(it.key(), it.value());
        if (bPrepared && query.exec()) {
            // The body is empty because onRow does its work inside the condition.
            while (query.next() && onRow(query)) {
            }
        } else {
            qCDebug(lcHoiIr) << "Query failed:" << query.lastError().text();
        }
    }
    db.close();
}
