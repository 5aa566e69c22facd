#pragma once

#include <QObject>

class QSocketNotifier;

// Tells whether the machine's links or IPv4 addresses may have changed since they were last listed.
// Listing them reads every address of the machine, which costs milliseconds on a host that carries
// thousands; the kernel says when something changed. Where it cannot be asked, every listing counts as
// out of date. It asks only once the addresses were listed: a program that never searches opens no socket.
class CAddressWatch : public QObject
{
    Q_OBJECT

public:
    explicit CAddressWatch(QObject* pParent = nullptr);
    ~CAddressWatch() override;

    bool IsStale() const { return m_bStale; }
    // The addresses are listed now: a change from here on makes the list out of date.
    void MarkListed();

private slots:
    void slotOnChange();

private:
    void Watch();

    int m_nSocket = -1;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bStale = true;
};
