#pragma once

#include "simconfig.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

class CSimJournal;
class QTcpServer;

// One simulated TX or RX device: its stored parameters, options and configuration, its faults, its
// telnet and infrared listeners (bound to its own address), and its reboot cycle. Sessions are children
// of the device and are dropped when it reboots or goes offline.
class CSimDevice : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kTelnetPort = 24;
    static constexpr quint16 kIrPort = 10000;

    CSimDevice(const T_SimDeviceConfig& config, const T_SimInstallationConfig& inst, CSimJournal* pJournal,
               QObject* pParent = nullptr);

    // Opens the listeners the current state calls for; false with a message when one cannot be opened.
    bool Start(QString* pError);

    const T_SimDeviceConfig& Config() const { return m_config; }
    const T_SimInstallationConfig& Installation() const { return m_inst; }
    const QString& HostName() const { return m_config.strHostName; }
    const T_SimFaults& Faults() const { return m_faults; }
    void SetFaults(const T_SimFaults& faults);
    bool IsRebooting() const { return m_bRebooting; }
    bool AnswersDiscovery() const;
    QByteArray DiscoveryHostName() const;
    QRandomGenerator& Random() { return m_random; }

    // Parameters of interface nIf (1 to the interface count). Running values are what reads see;
    // saved values are what survives a reboot.
    bool ReadParam(int nIf, const QByteArray& name, bool bSaved, QByteArray* pValue) const;
    void WriteParam(int nIf, const QByteArray& name, const QByteArray& value);
    void SaveParams(int nIf);
    bool ReadOption(const QByteArray& name, QByteArray* pValue) const;
    void WriteOption(const QByteArray& name, const QByteArray& value);
    bool ReadConfig(const QByteArray& key, QByteArray* pValue) const;
    void WriteConfig(const QByteArray& key, const QByteArray& value);
    // The factory state for parameters to be saved, options and configuration (running parameters stay
    // until the next reboot).
    void ResetToDefault();

    // Drops every session, refuses connections and stays silent for the configured time, then comes back
    // with the saved parameters.
    void Reboot();

    void Journal(const QString& strKind, const QJsonObject& fields = QJsonObject()) const;
    QJsonObject StateToJson() const;

private slots:
    void slotOnTelnetConnection();
    void slotOnIrConnection();
    void slotOnBootDone();

private:
    bool UpdateListeners(QString* pError);
    void DropSessions();

    T_SimDeviceConfig m_config;
    const T_SimInstallationConfig& m_inst;
    CSimJournal* m_pJournal;
    T_SimFaults m_faults;
    QRandomGenerator m_random;
    QVector<T_SimValueMap> m_running;
    QVector<T_SimValueMap> m_saved;
    T_SimValueMap m_options;
    T_SimValueMap m_configValues;
    QTcpServer* m_pTelnetServer = nullptr;
    QTcpServer* m_pIrServer = nullptr;
    QTimer m_bootTimer;
    bool m_bRebooting = false;
    bool m_bStarted = false;
};
