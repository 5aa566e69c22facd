#pragma once

#include <QHash>
#include <QList>
#include <QString>

// What the simulator needs to know of one device model of a product catalogue (config.xml).
struct T_SimModel
{
    QString strId;
    QString strName; // the display name, which the console puts in place of the id in host names
    bool bTx = false;
    bool bShown = true;
    QString strPrefix;
    int nInterfaces = 1;
    bool bVideoSettings = false;
    bool bVideoWall = false;
    bool bMultiHost = false;
    bool bOldApi = false; // decoders that name their sources without element numbers
    QString strFirstResolution;
    int nLineIn = 0;
    int nLineOut = 0;
    int nMic = 0;
};

// The device models of a product catalogue, found by id or by the host names of their devices.
class CSimCatalogue
{
public:
    bool Load(const QString& strPath, QString* pError);
    // The model of a host name: the text before its first "-".
    const T_SimModel* FindByHostName(const QString& strHostName) const;
    // The models a generated installation takes in turn, in catalogue order.
    QList<const T_SimModel*> Shown(bool bTx) const;

private:
    QList<T_SimModel> m_models;
    QHash<QString, int> m_hashById;
};
