#pragma once

#include "simfaults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

using T_SimValueMap = QMap<QByteArray, QByteArray>;

// One negotiation offer the telnet service sends before "login: ".
struct T_SimOffer
{
    QString strName; // the name used in the installation file, or "hex:..."
    QByteArray bytes;
};

// Everything the installation file says about one device.
struct T_SimDeviceConfig
{
    QString strHostName;
    QString strType; // "tx" or "rx"
    QHostAddress address;
    QByteArray prefix;         // put in front of param, get, set and config commands
    int nInterfaces = 1;       // interface indexes 1 to nInterfaces
    QByteArray ethaddr;        // "aa:bb:cc:dd:ee:ff"
    QByteArray status;         // status text of discovery answers
    QByteArray user;           // login user
    QByteArray password;       // login password
    bool bAskPassword = false; // print "Password: " even when the password is empty
    bool bUbuntuShell = false; // log in to an "ubuntu@" shell that needs "sudo su"
    QByteArray sudoPassword;
    QList<T_SimOffer> offers;  // negotiation offers, one after the other
    bool bSplitOffers = false; // send each offer in two segments
    QByteArray monitor;        // three-letter manufacturer of the attached monitor; empty: none
    QString strRemote;         // controlled-device type of the equipment behind it, for the record
    int nRebootMs = 0;
    QVector<T_SimValueMap> params; // factory parameters, index 0 is interface 1
    T_SimValueMap options;         // factory options
    T_SimValueMap config;          // factory configuration entries ("--name" or "--kind=N")
    T_SimFaults faults;
};

// The whole installation file.
struct T_SimInstallationConfig
{
    qint64 nIdMultiplier = 0;
    qint64 nIdMask = 0;
    int nRebootMs = 2000;
    int nSegmentGapMs = 10;
    int nNegotiationWaitMs = 100;
    int nDiscoveryBatch = 32;
    int nDiscoveryIntervalMs = 1;
    quint32 nSeed = 1;
    QList<T_SimDeviceConfig> devices;
};

// Reads and checks installation files. Every error names the file, the device (by position and host
// name) and the field.
class CSimConfig
{
public:
    static bool Load(const QString& strPath, T_SimInstallationConfig* pConfig, QString* pError);
    static bool Parse(const QByteArray& json, T_SimInstallationConfig* pConfig, QString* pError);
    // The negotiation offers known by name (see README.md).
    static bool OfferByName(const QString& strName, QByteArray* pBytes);
    // Text of a parameter, option or configuration value given in JSON (text, number or boolean).
    static bool ValueText(const QJsonValue& v, QByteArray* pOut);
};
