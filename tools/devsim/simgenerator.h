#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>

class CSimCatalogue;
struct T_SimModel;

// Makes a valid installation file of N devices of the models of a product catalogue (config.xml): one
// encoder for every two decoders, the models taken in turn, addresses counted up from a first address,
// host names "<model>-<12 hexadecimal digits>", a mix of negotiation offers and login variants, and the
// parameters, options and configuration entries that a device of that model has when it leaves the
// factory.
class CSimGenerator
{
public:
    explicit CSimGenerator(const CSimCatalogue& catalogue) : m_catalogue(catalogue) {}

    bool Generate(int nDevices, const QHostAddress& first, QByteArray* pJson, QString* pError) const;
    // A device of that model as it leaves the factory; nNumber picks an encoder's multicast address.
    static QJsonObject FactoryDevice(const T_SimModel& model, const QString& strHostName,
                                     const QHostAddress& address, int nNumber);

private:
    const CSimCatalogue& m_catalogue;
};
