#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// Makes a valid installation file of N devices of the models of a product catalogue (config.xml): one
// encoder for every two decoders, the models taken in turn, addresses counted up from a first address,
// host names "<model>-<12 hexadecimal digits>", a mix of negotiation offers and login variants, and the
// parameters, options and configuration entries that a device of that model has when it leaves the
// factory.
class CSimGenerator
{
public:
    bool LoadCatalogue(const QString& strPath, QString* pError);
    bool Generate(int nDevices, const QHostAddress& first, QByteArray* pJson, QString* pError) const;

private:
    struct T_Model
    {
        QString strId;
        bool bTx = false;
        QString strPrefix;
        int nInterfaces = 1;
        bool bVideoSettings = false;
        bool bVideoWall = false;
        QString strFirstResolution;
        int nLineIn = 0;
        int nLineOut = 0;
        int nMic = 0;
    };
    QList<T_Model> m_tx;
    QList<T_Model> m_rx;
};
