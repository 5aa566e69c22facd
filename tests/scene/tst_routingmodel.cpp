// The routing model and the active scenes: what the scene operations and the read-back of a search tell
// about every RX, played over fake channels, and which scenes that makes active.
#include "fakecomm.h"
#include "hoidev/activescenes.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoiscene.h"
#include "hoidev/routingmodel.h"
#include "scenefixture.h"
#include "testmain.h"

#include <QtTest>

namespace {
// Scene names with their grid and wall texts. B lies over two of A's screens with other sources, C is
// apart from A, W makes A's first two screens a wall.
const QList<QStringList> kScenes{{"A", "TA-1>RA-1 TB-1>RB-1 TA-1>RN-1", ""},
                                 {"B", "TB-1>RA-1 TA-1>RB-1", ""},
                                 {"C", "TA-1>RM-1", ""},
                                 {"W", "TA-1>RA-1 TA-1>RB-1", "s0,0,1x2"}};
// The names stay in alphabetical order, because CheckSignals collects the changed hosts in this
// order and compares them with a sorted list of the signalled ones.
const QStringList kRx{"RA-1", "RB-1", "RM-1", "RN-1"};
const QStringList kTx{"TA-1", "TB-1"};

// A source that has no text here gives an empty string, so the route text matches no expected row
// and the comparison fails.
QString SourceText(T_Route::E_Source eSource)
{
    static const QMap<T_Route::E_Source, QString> kTexts{{T_Route::E_RS_APPLIED, "applied"},
                                                         {T_Route::E_RS_REPORTED, "reported"}};
    return kTexts.value(eSource);
}

// The number of the status is the index, so the texts must stand in the order of the enum's
// values. A number outside the list gives an empty string.
QString StatusText(E_SceneStatus eStatus)
{
    static const QStringList kTexts{"edit", "updated", "applied", "failed"};
    return kTexts.value(int(eStatus));
}
} // namespace

// Each row of operations_data gets a fresh fixture from init and loses it in cleanup. The signals
// are checked after every step against snapshots taken before it, while routes, active scenes and
// statuses are compared once, after the last step.
class TestRoutingModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operations_data();
    void operations();

private:
    CHOIDev* Dev(const QString& strHostName);
    CHOIScene* Scene(const QString& strName) const { return m_pFixture->Mgr().FindScene(strName); }
    void Run(const QStringList& listStep);
    void Play(const CHOIScene& scene);
    void ReadBack(const QStringList& listReports);
    QString RoutesText();
    QString ActiveText() const;
    QString StatusesText() const;
    void CheckSignals(const QSignalSpy& routeSpy, const QMap<QString, T_Route>& mapBefore,
                      const QSignalSpy& activeSpy, const QString& strActiveBefore);

    std::unique_ptr<CSceneFixture> m_pFixture;
    // Holds one channel for each device; a channel made later for the same device takes the place
    // of the earlier one.
    QMap<CHOIDev*, HoiTest::CFakeComm*> m_mapComms;
    QSet<CHOIDev*> m_setFailing;
};

void TestRoutingModel::init()
{
    m_pFixture = std::make_unique<CSceneFixture>();
    QVERIFY(m_pFixture->IsValid());
    // Set before any step runs, so that the channels made for an operation are fakes which Play
    // can find by their device.
    m_pFixture->Options().fnMakeChannel = [this](const QString& strPrefix, const QString& strIfIndex,
                                                 CHOIDev* pDev) {
        return m_mapComms[pDev] = new HoiTest::CFakeComm(strPrefix, strIfIndex, pDev);
    };
    for (const QStringList& scene : kScenes) {
        CHOIScene* pScene = m_pFixture->MakeScene(scene.at(1), scene.at(2));
        QVERIFY(pScene);
        // Scene() looks scenes up by this name, so the steps and the text helpers depend on it.
        pScene->SetName(scene.at(0));
    }
}

void TestRoutingModel::cleanup()
{
    m_pFixture.reset();
    // The map holds plain pointers from the row just played; emptying it keeps Play from walking
    // over them in the next row.
    m_mapComms.clear();
}

// A registered device (the manager owns it) with an address and, for a TX, an id of its own.
CHOIDev* TestRoutingModel::Dev(const QString& strHostName)
{
    CHOIDev* pDev = m_pFixture->Dev(strHostName);
    // The parent doubles as a mark: a device that has one is taken as not yet registered. Dropping
    // it first makes later calls for the same name skip this block and return the device
    // unchanged.
    if (pDev->parent()) {
        pDev->setParent(nullptr);
        // The count is read before the device is added, so each new device gets the next number:
        // with none registered the last part is 2, then 3.
        pDev->SetIpAddr("10.77.1." + QString::number(m_pFixture->Mgr().DevCount() + 2));
        // The count goes in as two hex digits, so a count of 10 ends the id in 0a. ReadBack names
        // sources by this id, which is why two TX must not share one.
        pDev->SetHostNameId(QString("0a00000000%1").arg(m_pFixture->Mgr().DevCount(), 2, 16, QChar('0')));
        m_pFixture->Mgr().AddImportedDevice(pDev);
    }
    return pDev;
}

// Steps, played one after the other: "apply A [fail RX...]", "update A row,col", "stop A RX...",
// "read RX=TX|-|! ..." (a source, none, a failed read-back).
void TestRoutingModel::operations_data()
{
    // Routes are listed in the order of kRx; active names and statuses follow kScenes, so the four
    // statuses belong to A, B, C and W.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("routes");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("statuses");

    // RB-1 wrote nothing, so its entry is unknown rather than none. One unknown screen is enough
    // to keep A from being active, though its two other screens show the right source.
    QTest::newRow("full apply, one RX fails")
        << QStringList{"apply A fail RB-1"}
        << "RA-1 TA-1 applied; RB-1 unknown; RM-1 unknown; RN-1 TA-1 applied"
        << ""
        << "failed edit edit edit";
    // Cell 0,1 is TB-1>RB-1, the one that failed. Its update completes the three routes of A,
    // which turns A active and its status from failed to applied.
    QTest::newRow("partial update changes one entry")
        << QStringList{"apply A fail RB-1", "update A 0,1"}
        << "RA-1 TA-1 applied; RB-1 TB-1 applied; RM-1 unknown; RN-1 TA-1 applied"
        << "A"
        << "applied edit edit edit";
    // A stopped RX is known to show nothing, which is different from unknown. A is no longer
    // active but keeps the status applied: the status tells of the last operation, not of what the
    // screens show.
    QTest::newRow("stop link leaves none")
        << QStringList{"apply A", "stop A RA-1"}
        << "RA-1 none applied; RB-1 TB-1 applied; RM-1 unknown; RN-1 TA-1 applied"
        << ""
        << "applied edit edit edit";
    QTest::newRow("read-back reports")
        << QStringList{"read RA-1=TA-1 RB-1=TB-1 RN-1=! RM-1=-"}
        << "RA-1 TA-1 reported; RB-1 TB-1 reported; RM-1 none reported; RN-1 unknown"
        << ""
        << "edit edit edit edit";
    // Nothing was applied here, so a scene can become active from reports alone while its status
    // stays edit.
    QTest::newRow("read-back shows a scene")
        << QStringList{"read RA-1=TA-1 RB-1=TB-1 RN-1=TA-1"}
        << "RA-1 TA-1 reported; RB-1 TB-1 reported; RM-1 unknown; RN-1 TA-1 reported"
        << "A"
        << "edit edit edit edit";
    // The failed read-back wipes what the apply had told about RA-1. RN-1 was not part of the
    // search and keeps its applied entry, and RB-1 keeps its TX but changes its source to
    // reported.
    QTest::newRow("read-back after a failure")
        << QStringList{"apply A", "read RA-1=! RB-1=TB-1"}
        << "RA-1 unknown; RB-1 TB-1 reported; RM-1 unknown; RN-1 TA-1 applied"
        << ""
        << "applied edit edit edit";
    QTest::newRow("B over two of A's screens")
        << QStringList{"apply A", "apply B"}
        << "RA-1 TB-1 applied; RB-1 TA-1 applied; RM-1 unknown; RN-1 TA-1 applied"
        << "B"
        << "applied applied edit edit";
    QTest::newRow("disjoint scenes both active")
        << QStringList{"apply A", "apply C"}
        << "RA-1 TA-1 applied; RB-1 TB-1 applied; RM-1 TA-1 applied; RN-1 TA-1 applied"
        << "A C"
        << "applied edit applied edit";
    // RA-1 has the same TX before and after, and still its entry changes, because being in a wall
    // is part of the route.
    QTest::newRow("wall over A")
        << QStringList{"apply A", "apply W"}
        << "RA-1 TA-1 applied wall; RB-1 TA-1 applied wall; RM-1 unknown; RN-1 TA-1 applied"
        << "W"
        << "applied edit edit applied";
    QTest::newRow("A over the wall")
        << QStringList{"apply W", "apply A"}
        << "RA-1 TA-1 applied; RB-1 TB-1 applied; RM-1 unknown; RN-1 TA-1 applied"
        << "A"
        << "applied edit edit applied";
}

void TestRoutingModel::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, routes);
    QFETCH(QString, active);
    QFETCH(QString, statuses);
    // All devices are registered before the first snapshot, so no registration falls between a
    // snapshot and its check.
    for (const QString& strHost : kTx + kRx)
        Dev(strHost);
    for (const QString& strStep : steps) {
        QMap<QString, T_Route> mapBefore;
        for (const QString& strHost : kRx)
            mapBefore.insert(strHost, m_pFixture->Mgr().Routing().Route(Dev(strHost)));
        const QString strActiveBefore = ActiveText();
        // The spies are new for each step and made before it runs, so they hold the signals of
        // this step alone.
        QSignalSpy routeSpy(&m_pFixture->Mgr().Routing(), &CRoutingModel::OnRouteChanged);
        QSignalSpy activeSpy(&m_pFixture->Mgr().ActiveScenes(), &CActiveScenes::OnActiveChanged);
        Run(strStep.split(' '));
        // A failed QVERIFY inside Run leaves just Run, so the test has to stop itself here.
        if (QTest::currentTestFailed())
            return;
        CheckSignals(routeSpy, mapBefore, activeSpy, strActiveBefore);
    }
    QCOMPARE(RoutesText(), routes);
    QCOMPARE(ActiveText(), active);
    QCOMPARE(StatusesText(), statuses);
}

void TestRoutingModel::Run(const QStringList& listStep)
{
    const QString& strVerb = listStep.at(0);
    // A read-back starts no scene operation, so there is nothing for Play to serve.
    if (strVerb == "read") {
        ReadBack(listStep.mid(1));
        return;
    }
    CHOIScene* pScene = Scene(listStep.at(1));
    if (strVerb == "apply") {
        // Skips the verb, the scene and the word "fail": "apply A fail RB-1" leaves RB-1, and a
        // plain "apply A" leaves an empty list.
        for (const QString& strHost : listStep.mid(3))
            m_setFailing.insert(Dev(strHost));
        QVERIFY(pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    } else if (strVerb == "update") {
        const QStringList listPos = listStep.at(2).split(',');
        QVERIFY(pScene->UpdateCellLink(listPos.at(0).toInt(), listPos.at(1).toInt()));
    } else {
        QList<CHOIDev*> listDevs;
        for (const QString& strHost : listStep.mid(2))
            listDevs << Dev(strHost);
        QVERIFY(pScene->StopLink(listDevs));
    }
    Play(*pScene);
    // Emptied so that a later step can succeed on the same device, as "update A 0,1" does after
    // RB-1 failed.
    m_setFailing.clear();
}

// Takes every connection, shows the prompt and answers every command line, until the operation ends; the
// channels of failing devices write nothing.
void TestRoutingModel::Play(const CHOIScene& scene)
{
    // For each channel, how many of its written lines have been answered so far.
    QHash<HoiTest::CFakeComm*, int> hashAnswered;
    const auto fnServe = [&] {
        for (auto it = m_mapComms.cbegin(); it != m_mapComms.cend(); ++it) {
            HoiTest::CFakeComm* pComm = it.value();
            // Set on every pass, because a channel can appear while the operation is already
            // running.
            pComm->SetWriteSucceeds(!m_setFailing.contains(it.key()));
            if (pComm->IsConnecting()) {
                // Lines from before this connection count as answered. The count is taken before
                // the prompt is fed, so a command written in reply to the prompt is still seen as
                // new.
                hashAnswered[pComm] = pComm->Written().size();
                pComm->Accept();
                pComm->Feed("/ # ");
            } else if (pComm->IsConnected() && pComm->Written().size() > hashAnswered.value(pComm)) {
                // Noted before answering, since the answer may bring the next command at once:
                // with 1 noted, a second line makes 2 and is served on the next pass.
                hashAnswered[pComm] = pComm->Written().size();
                pComm->Answer();
            }
        }
        return !scene.IsBusy();
    };
    QVERIFY(QTest::qWaitFor(fnServe, 10000));
}

void TestRoutingModel::ReadBack(const QStringList& listReports)
{
    QMap<CHOIDev*, T_SceneRestoreInfo> mapInfos;
    QSet<CHOIDev*> setFailed;
    for (const QString& strReport : listReports) {
        const QStringList listParts = strReport.split('=');
        CHOIDev* pRx = Dev(listParts.at(0));
        mapInfos.insert(pRx, T_SceneRestoreInfo());
        // Both values are cleared first, so that nothing from an earlier step passes for a report
        // of this one.
        pRx->SetVi(QString());
        pRx->SetChSelect(QString());
        if (listParts.at(1) == "!")
            setFailed.insert(pRx);
        else if (listParts.at(1) != "-")
            pRx->SetChSelect(Dev(listParts.at(1))->GetHostNameId());
    }
    m_pFixture->Mgr().Routing().ReadBack(mapInfos, setFailed);
}

QString TestRoutingModel::RoutesText()
{
    QStringList listTexts;
    for (const QString& strHost : kRx) {
        const T_Route route = m_pFixture->Mgr().Routing().Route(Dev(strHost));
        // Asked before the TX is looked at, because a null TX in a known route means "none".
        if (!route.IsKnown()) {
            listTexts << strHost + " unknown";
            continue;
        }
        listTexts << QString("%1 %2 %3%4")
                         .arg(strHost, route.pTx ? route.pTx->GetHostName() : "none",
                              SourceText(route.eSource), route.bInWall ? " wall" : "");
    }
    return listTexts.join("; ");
}

QString TestRoutingModel::ActiveText() const
{
    QStringList listNames;
    for (const QStringList& scene : kScenes) {
        if (m_pFixture->Mgr().ActiveScenes().IsActive(Scene(scene.at(0))))
            listNames << scene.at(0);
    }
    return listNames.join(' ');
}

QString TestRoutingModel::StatusesText() const
{
    QStringList listTexts;
    for (const QStringList& scene : kScenes)
        listTexts << StatusText(Scene(scene.at(0))->GetStatus());
    return listTexts.join(' ');
}

// One route signal for each changed entry and none for the others; the active flags' signals end in
// each scene's new state, and every scene whose state changed gave one.
void TestRoutingModel::CheckSignals(const QSignalSpy& routeSpy, const QMap<QString, T_Route>& mapBefore,
                                    const QSignalSpy& activeSpy, const QString& strActiveBefore)
{
    // A list, not a set: two signals for RA-1 give two names and fail the comparison with the
    // single changed entry.
    QStringList listSignalled;
    for (const QList<QVariant>& args : routeSpy)
        listSignalled << args.at(0).value<CHOIDev*>()->GetHostName();
    QStringList listChanged;
    for (const QString& strHost : kRx) {
        if (m_pFixture->Mgr().Routing().Route(Dev(strHost)) != mapBefore.value(strHost))
            listChanged << strHost;
    }
    listSignalled.sort();
    QCOMPARE(listSignalled, listChanged);

    // A later signal overwrites an earlier one, so a scene may switch on and off within a step as
    // long as its last signal matches the final state.
    QMap<QString, bool> mapLast;
    for (const QList<QVariant>& args : activeSpy)
        mapLast.insert(args.at(0).value<CHOIScene*>()->GetName(), args.at(1).toBool());
    const QStringList listBefore = strActiveBefore.split(' ', Qt::SkipEmptyParts);
    for (const QStringList& scene : kScenes) {
        const bool bActive = m_pFixture->Mgr().ActiveScenes().IsActive(Scene(scene.at(0)));
        if (bActive != listBefore.contains(scene.at(0)))
            QVERIFY2(mapLast.contains(scene.at(0)), qPrintable(scene.at(0)));
        if (mapLast.contains(scene.at(0)))
            QCOMPARE(mapLast.value(scene.at(0)), bActive);
    }
}

HOI_TEST_GUILESS_MAIN(TestRoutingModel)
#include "tst_routingmodel.moc"
