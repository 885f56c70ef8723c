#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "checker/LinkChecker.h"
#include "checker/TransferChannel.h"
#include "platform/Descriptors.h"
#include "support/CheckerRows.h"
#include "support/ChildRun.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessStatus.h"
#include "support/ServerThread.h"
#include "table/LinkTable.h"
#include "ui/ChannelDial.h"

using checker::LinkChecker;
using checker::TransferChannel;
using testsupport::LoopbackHttpServer;
using testsupport::stagesOf;

namespace
{

// Short intervals keep the suite quick; the logic is the same as with 40 ms and 800 ms.
constexpr int kTestDispatchMs = 5;
constexpr int kTestWatchMs = 60;
constexpr int kRunTimeoutMs = 15000;

// The name server of the tests that look names up, inside their own network namespace.
const QHostAddress kNameServer(QStringLiteral("127.0.0.1"));

// Rows written by verdict signals: row -> how often.
QHash<int, int> verdictRows(const QSignalSpy& spy)
{
    QHash<int, int> rows;
    for (const QList<QVariant>& args : spy)
        ++rows[args.at(0).toInt()];
    return rows;
}

// How many requests the server received whose query names the row (…?row=N).
int requestsForRow(const LoopbackHttpServer& server, int row)
{
    return server.requestsWithQueryItem(QStringLiteral("row=%1").arg(row));
}

// What the checker's indicators showed, in order: (channel, dial picture), as the window shows them.
class IndicatorLog : public QObject
{
public:
    explicit IndicatorLog(LinkChecker* checker)
    {
        connect(checker, &LinkChecker::channelStageChanged, this, [this](int channel, TransferChannel::Stage stage) {
            pictures.append({channel, ui::dialPicture(stage)});
        });
        connect(checker, &LinkChecker::channelIdle, this, [this](int channel) {
            pictures.append({channel, ui::IdleDialPicture});
        });
    }
    QList<QPair<int, int>> pictures;
};

} // namespace

class TestChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The transfer channel.
    void outcomePerBehaviour_data();
    void outcomePerBehaviour();
    void refusedIsConnectionRefused();
    void hangEndsAtTimeOut();
    void httpsOutcome_data();
    void httpsOutcome();
    void cancelReportsNothing();
    void cannotStart_data();
    void cannotStart();
    void busyChannelRefusesSecondRequest();
    void credentialsNeverSent();

    // The checker.
    void verdictsOfARun();
    void hangingRowIsNo();
    void emptyTableEnds();
    void whichAddressesAreAsked_data();
    void whichAddressesAreAsked();
    void rowsWithoutHttpAreSkipped_data();
    void rowsWithoutHttpAreSkipped();
    void leadingBlankIsProbedAndChannelGoesOn();
    void runEndsOnlyAfterEveryRow();
    void moreChannelsThanRows();
    void atMostThreadCountInFlight();
    void indicatorFollowsRequest();
    void stopInMiddle();
    void stopTwiceFinishesOnce();
    void stopWithoutRun();
    void startAfterStopBeginsAtRowOne_data();
    void startAfterStopBeginsAtRowOne();
    void startDuringRunIsIgnored();
    void laterRunReplacesVerdict();
    void sliderOutsideRun();
    void sliderGrowsDuringRun();
    void sliderMovesDuringRun();
    void poolShrinksFromInsideAVerdict();
    void reloadDropsStaleVerdicts();
    void runGoesOnAcrossAReload_data();
    void runGoesOnAcrossAReload();
    void nameNotResolved_data();
    void nameNotResolved();
    void lookupsRunSideBySide();
    void manyServersUnderLowFileLimit_data();
    void manyServersUnderLowFileLimit();

private:
    void checkManyServers(int servers, quint16 port, int freeDescriptors);
    void runInOwnResolverNamespace(const QString& function);
    // The dial picture channel i's indicator shows; 0 for a channel that does not exist.
    int pictureOf(int channel) const
    {
        return channel < m_checker->threadCount() ? ui::dialPicture(m_checker->shownStage(channel)) : 0;
    }
    void makeChecker();
    QString row(const QString& path, int rowNumber) const;
    bool nothingDue() const;

    LoopbackHttpServer* m_server = nullptr;
    table::LinkTable m_table;
    LinkChecker* m_checker = nullptr;
};

void TestChecker::init()
{
    m_server = new LoopbackHttpServer(this);
    if (testsupport::isChildRun())
        return; // a child checks only the servers its parent set up
    QVERIFY(m_server->listen());
    m_table.load({});
    m_checker = nullptr;
}

void TestChecker::cleanup()
{
    delete m_checker;
    m_checker = nullptr;
    delete m_server;
    m_server = nullptr;
}

namespace
{

constexpr int kSpreadServers = 1000;
constexpr int kSpreadChannels = 40;
constexpr int kSpreadFileLimit = 256;
// Sockets a run may hold besides one per channel: a connection on its way out, the process's own.
constexpr int kSpreadSocketSlack = 8;

} // namespace

void TestChecker::manyServersUnderLowFileLimit_data()
{
    QTest::addColumn<int>("freeDescriptors"); // -1: whatever the limit leaves

    QTest::newRow("1,000 servers, 256 descriptors") << -1;
    // As good as out of descriptors: most requests cannot get a socket.
    QTest::newRow("too few descriptors left for the requests") << TransferChannel::kDescriptorReserve + 2;
}

void TestChecker::manyServersUnderLowFileLimit()
{
    QFETCH(int, freeDescriptors);
    if (testsupport::isChildRun()) {
        checkManyServers(kSpreadServers, testsupport::childRunValue().toUShort(), freeDescriptors);
        return;
    }
    if (testsupport::openDescriptors() < 0)
        QSKIP("no /proc/self/fd here: open sockets cannot be counted");
#ifdef TESSALY_SANITIZED
    // UndefinedBehaviorSanitizer checks that memory is readable by writing it to a pipe: with no descriptor
    // left it takes every object it has not seen before for a bad one. The ordinary build runs this row.
    if (freeDescriptors >= 0)
        QSKIP("the sanitizers need free descriptors of their own, which this row takes away");
#endif
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed: no run under a low open-file limit");

    // One listener per server: this process needs a descriptor for each. The check runs in a child of
    // its own, under the low limit, where every socket it holds is its own.
    platform::raiseOpenFileLimit();
    testsupport::ServerThread servers;
    const quint16 port = servers.listenSpread(kSpreadServers);
    QVERIFY2(port != 0, "cannot listen on the loopback addresses 127.66.x.y");

    QByteArray output;
    const QString function = QStringLiteral("manyServersUnderLowFileLimit:") + QLatin1String(QTest::currentDataTag());
    const int code = testsupport::runSelfInChild(
        {prlimit, QStringLiteral("--nofile=%1").arg(kSpreadFileLimit), QStringLiteral("--")}, function,
        QString::number(port), &output, 180000);
    for (const QByteArray& line : output.split('\n')) {
        if (line.contains("many servers:"))
            qInfo("%s", line.mid(line.indexOf("many servers:")).constData());
    }
    QVERIFY2(code == 0, output.right(6000).constData());
    QVERIFY(servers.totalRequests() > 0);
}

void TestChecker::checkManyServers(int servers, quint16 port, int freeDescriptors)
{
    QVERIFY(port != 0);
    QStringList addresses;
    for (int i = 0; i < servers; ++i)
        addresses << testsupport::spreadUrl(i, port);
    testsupport::setRows(m_table, addresses);
    makeChecker();
    // At the program's own pace, as a user's check runs.
    m_checker->setDispatchInterval(LinkChecker::kDispatchIntervalMs);
    m_checker->setThreadCount(kSpreadChannels);

    std::vector<int> held;
    if (freeDescriptors >= 0) {
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held.push_back(fd);
        for (int i = 0; i < freeDescriptors && !held.empty(); ++i) {
            close(held.back());
            held.pop_back();
        }
    }

    int maxSockets = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        int sockets = 0;
        testsupport::openDescriptors(&sockets);
        maxSockets = qMax(maxSockets, sockets);
    });
    sampler.start(2);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
    sampler.stop();
    for (int fd : held)
        close(fd);

    int unchecked = 0;
    int alive = 0;
    for (int i = 0; i < servers; ++i) {
        const QString got = table::verdictText(m_table.verdict(i + 1));
        if (got.isEmpty()) {
            ++unchecked;
            continue;
        }
        alive += m_table.verdict(i + 1) == table::Verdict::Alive;
        // Whatever our own shortage, a live server is never judged dead.
        QVERIFY2(got == testsupport::spreadVerdict(i),
                 qPrintable(QStringLiteral("row %1 (%2): %3").arg(i + 1).arg(addresses.at(i), got)));
    }
    qInfo("many servers: %d rows, %d channels, %d verdicts (%d YES), %d rows left unchecked, at most %d sockets open",
          servers, kSpreadChannels, servers - unchecked, alive, unchecked, maxSockets);
    QVERIFY2(maxSockets <= kSpreadChannels + kSpreadSocketSlack, qPrintable(QString::number(maxSockets)));
    if (freeDescriptors < 0) {
        QCOMPARE(unchecked, 0);
    } else {
        QVERIFY2(unchecked > 0, "the shortage never happened: the test does not test it");
        QVERIFY(alive > 0);
    }
}

void TestChecker::makeChecker()
{
    m_checker = new LinkChecker(m_table);
    m_checker->setDispatchInterval(kTestDispatchMs);
    m_checker->setWatchInterval(kTestWatchMs);
    m_checker->setRequestTimeout(10000);
}

// True when nothing more can come of the checker: no run, no request in progress, no tick or watch due (a report
// already on its way is delivered first). What a test counted then is final.
bool TestChecker::nothingDue() const
{
    QCoreApplication::sendPostedEvents();
    const QList<QTimer*> timers = m_checker->findChildren<QTimer*>();
    return !m_checker->isRunning() && m_checker->requestsInProgress() == 0 &&
           std::none_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
}

QString TestChecker::row(const QString& path, int rowNumber) const
{
    const QString url = m_server->url(path);
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("row=%1").arg(rowNumber);
}

// ---------------------------------------------------------------------------------------------------
// Transfer channel

void TestChecker::outcomePerBehaviour_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("location"); // the route answers 3xx with this Location ("" for a route of its own)
    QTest::addColumn<table::Outcome>("expected");
    QTest::addColumn<QString>("movedTo"); // %BASE% stands for "http://127.0.0.1:<port>"

    using table::Outcome;
    using table::Reason;
    QTest::newRow("200") << "/200"
                         << "" << Outcome::answer(200) << "";
    QTest::newRow("404 is an answer") << "/404"
                                      << "" << Outcome::answer(404) << "";
    QTest::newRow("500 is an answer") << "/500"
                                      << "" << Outcome::answer(500) << "";
    QTest::newRow("503 is an answer") << "/503"
                                      << "" << Outcome::answer(503) << "";
    QTest::newRow("405 to HEAD") << "/405"
                                 << "" << Outcome::answer(405) << "";
    QTest::newRow("401 challenge") << "/401"
                                   << "" << Outcome::answer(401) << "";
    QTest::newRow("slow answer") << "/slow?ms=80"
                                 << "" << Outcome::answer(200) << "";
    QTest::newRow("301 not followed, its place made absolute") << "/301"
                                                               << "" << Outcome::answer(301) << "%BASE%/200";
    QTest::newRow("302 to another server")
        << "/302"
        << "http://elsewhere.test/x?y=1" << Outcome::answer(302) << "http://elsewhere.test/x?y=1";
    QTest::newRow("303 up a folder") << "/a/b/303"
                                     << "../up?q=1" << Outcome::answer(303) << "%BASE%/a/up?q=1";
    QTest::newRow("307 without its scheme")
        << "/307"
        << "//other.test:8080/p" << Outcome::answer(307) << "http://other.test:8080/p";
    QTest::newRow("308 beside it") << "/dir/308"
                                   << "new" << Outcome::answer(308) << "%BASE%/dir/new";
    QTest::newRow("reset") << "/reset"
                           << "" << Outcome::failure(Reason::ConnectionReset) << "";
    QTest::newRow("closed without answer") << "/close"
                                           << "" << Outcome::failure(Reason::ClosedWithoutAnswer) << "";
}

void TestChecker::outcomePerBehaviour()
{
    QFETCH(QString, path);
    QFETCH(QString, location);
    QFETCH(table::Outcome, expected);
    QFETCH(QString, movedTo);
    if (!location.isEmpty()) {
        LoopbackHttpServer::Route moved;
        moved.status = expected.status;
        moved.extraHeaders = "Location: " + location.toLatin1() + "\r\n";
        m_server->setRoute(path, moved);
    }
    expected.movedTo = movedTo.replace(QLatin1String("%BASE%"), m_server->url(QString()));

    TransferChannel channel(10000);
    QSignalSpy stages(&channel, &TransferChannel::stageReached);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(m_server->url(path)));
    QVERIFY(channel.isBusy());
    QVERIFY2(stages.isEmpty(), "no report may run inside head()");

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(!channel.isBusy());
    QCOMPARE(testsupport::lastOutcome(finished), expected);
    // The dial turns through the probe's stages in their order, never back: the look-up, the connection, the
    // request written, the answer, the connection closed.
    const QList<int> seen = stagesOf(stages);
    QCOMPARE(seen.first(), int(TransferChannel::Stage::Resolving));
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i - 1] < seen[i], qPrintable(testsupport::describeStages(seen)));
    for (TransferChannel::Stage stage :
         {TransferChannel::Stage::Connecting, TransferChannel::Stage::Waiting, TransferChannel::Stage::Closing})
        QVERIFY2(seen.contains(int(stage)), qPrintable(testsupport::describeStages(seen)));
    QCOMPARE(seen.contains(int(TransferChannel::Stage::Receiving)), expected.verdict == table::Verdict::Alive);

    // One outcome per request: the channel's next request brings the next one, and no other.
    QVERIFY(channel.head(m_server->url(QStringLiteral("/404"))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kRunTimeoutMs);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::answer(404));
    QCOMPARE(m_server->totalRequests(), 2);
    for (const LoopbackHttpServer::Request& request : m_server->requests())
        QCOMPARE(request.method, QByteArray("HEAD"));
}

void TestChecker::refusedIsConnectionRefused()
{
    const quint16 port = LoopbackHttpServer::closedPort();
    QVERIFY(port != 0);
    TransferChannel channel(10000);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::failure(table::Reason::ConnectionRefused));
    QVERIFY(!channel.isBusy());
}

void TestChecker::hangEndsAtTimeOut()
{
    TransferChannel channel(400);
    QCOMPARE(channel.requestTimeout(), 400);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(m_server->url(QStringLiteral("/hang"))));
    QTRY_COMPARE(m_server->inFlight(), 1);
    QVERIFY(channel.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::failure(table::Reason::TimedOut));
    QVERIFY(!channel.isBusy());
    // The abandoned connection is closed, not left to the server.
    QTRY_COMPARE(m_server->openConnections(), 0);
}

void TestChecker::httpsOutcome_data()
{
    QTest::addColumn<QString>("listener"); // tls, greet (another protocol's greeting), plain (an HTTP server)
    QTest::addColumn<QString>("path");
    QTest::addColumn<table::Outcome>("expected");
    QTest::addColumn<bool>("movedHere"); // the answer is a 301 to /200 on the same server

    using table::Outcome;
    using table::Reason;
    QTest::newRow("200") << "tls"
                         << "/200" << Outcome::answer(200) << false;
    QTest::newRow("404") << "tls"
                         << "/404" << Outcome::answer(404) << false;
    QTest::newRow("301, its place made absolute") << "tls"
                                                  << "/301" << Outcome::answer(301) << true;
    QTest::newRow("reset after the handshake") << "tls"
                                               << "/reset" << Outcome::failure(Reason::ConnectionReset) << false;
    QTest::newRow("another protocol where TLS should be")
        << "greet"
        << "/200" << Outcome::failure(Reason::SecureConnectionFailed) << false;
    QTest::newRow("an HTTP server waiting for its request") << "plain"
                                                            << "/200" << Outcome::failure(Reason::TimedOut) << false;
}

void TestChecker::httpsOutcome()
{
    QFETCH(QString, listener);
    QFETCH(QString, path);
    QFETCH(table::Outcome, expected);
    QFETCH(bool, movedHere);
    const QString address = QStringLiteral("https://127.0.0.1:1/");
    QVERIFY2(!TransferChannel::requestUrl(address).isEmpty(), "this libcurl has no TLS: https cannot be asked");
    LoopbackHttpServer server;
    if (listener == QLatin1String("tls"))
        QVERIFY(server.listenTls());
    else
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), 0,
                              listener == QLatin1String("greet") ? LoopbackHttpServer::OnAccept::Greet
                                                                 : LoopbackHttpServer::OnAccept::Serve));
    // A certificate of its own for the address: nobody vouches for it, and it is not asked to be vouched for.
    const QString url = QStringLiteral("https://127.0.0.1:%1%2").arg(server.port()).arg(path);
    if (movedHere)
        expected.movedTo = QStringLiteral("https://127.0.0.1:%1/200").arg(server.port());

    TransferChannel channel(expected.reason == table::Reason::TimedOut ? 1000 : 10000);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(url));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QCOMPARE(testsupport::lastOutcome(finished), expected);
    // Over TLS the request is the only thing sent: one HEAD, as the address names it.
    if (listener == QLatin1String("tls")) {
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().constFirst().method, QByteArray("HEAD"));
        QCOMPARE(server.requests().constFirst().target, path.toLatin1());
    } else {
        QCOMPARE(server.totalRequests(), 0);
    }
}

void TestChecker::cancelReportsNothing()
{
    TransferChannel channel(10000);
    QSignalSpy stages(&channel, &TransferChannel::stageReached);
    QSignalSpy finished(&channel, &TransferChannel::finished);

    // Cancelled before even the first stage was reported.
    QVERIFY(channel.head(m_server->url(QStringLiteral("/slow?ms=100"))));
    channel.cancel();
    QVERIFY(!channel.isBusy());
    QCOMPARE(stages.count(), 0);

    // Cancelled while the server holds the request; its answer would have come 600 ms later.
    QVERIFY(channel.head(m_server->url(QStringLiteral("/slow?ms=600"))));
    QTRY_COMPARE(m_server->inFlight(), 1);
    channel.cancel();
    QVERIFY(!channel.isBusy());
    // The server sees the connection closed: the request is gone, and nothing of it can come back.
    QTRY_COMPARE(m_server->openConnections(), 0);

    // Cancel on an idle channel is harmless, and the channel is usable afterwards: its next request is the only one
    // that ends, with its own outcome.
    channel.cancel();
    stages.clear();
    QVERIFY(channel.head(m_server->url(QStringLiteral("/404"))));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::answer(404));
    QCOMPARE(stagesOf(stages).first(), int(TransferChannel::Stage::Resolving));
}

void TestChecker::cannotStart_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("startable");

    // %PORT% is replaced by the server's port in the test itself.
    QTest::newRow("plain") << "http://127.0.0.1:%PORT%/200" << true;
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:%PORT%/200" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading blank") << " http://127.0.0.1:%PORT%/200" << false;
    QTest::newRow("blank after the host") << "http://127.0.0.1:%PORT% " << false;
    QTest::newRow("blank after the path") << "http://127.0.0.1:%PORT%/200 " << true;
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("no host with path") << "http:///p" << false;
    QTest::newRow("port too large") << "http://127.0.0.1:99999/" << false;
    QTest::newRow("port zero") << "http://127.0.0.1:0/" << false;
    QTest::newRow("ftp with http in it") << "ftp://127.0.0.1/?u=http://x" << false;
    QTest::newRow("javascript") << "javascript:open('http://127.0.0.1/')" << false;
    QTest::newRow("text before the scheme") << "see http://127.0.0.1:%PORT%/200" << false;
}

void TestChecker::cannotStart()
{
    QFETCH(QString, address);
    QFETCH(bool, startable);
    address.replace(QLatin1String("%PORT%"), QString::number(m_server->port()));

    QCOMPARE(!TransferChannel::requestUrl(address).isEmpty(), startable);
    TransferChannel channel(10000);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QSignalSpy stages(&channel, &TransferChannel::stageReached);
    QCOMPARE(channel.head(address), startable);
    QCOMPARE(channel.isBusy(), startable);
    if (startable) {
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(m_server->totalRequests(), 1);
        return;
    }
    // Nothing was started: the channel's next request is its first, and the only one the server hears of.
    QVERIFY(channel.head(m_server->url(QStringLiteral("/404"))));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::answer(404));
    QCOMPARE(stagesOf(stages).count(int(TransferChannel::Stage::Resolving)), 1);
    QCOMPARE(m_server->totalRequests(), 1);
}

void TestChecker::busyChannelRefusesSecondRequest()
{
    TransferChannel channel(10000);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(m_server->url(QStringLiteral("/slow?ms=100"))));
    QVERIFY(!channel.head(m_server->url(QStringLiteral("/404"))));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::answer(200));
    QCOMPARE(m_server->totalRequests(), 1);
    QCOMPARE(m_server->requestCount(QStringLiteral("/slow")), 1);
}

void TestChecker::credentialsNeverSent()
{
    TransferChannel channel(10000);
    QSignalSpy finished(&channel, &TransferChannel::finished);
    const QString address = QStringLiteral("http://user:secret@127.0.0.1:%1/401").arg(m_server->port());
    QVERIFY(channel.head(address));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::answer(401));
    QCOMPARE(m_server->totalRequests(), 1);
    QVERIFY(!m_server->requests().first().headers.toLower().contains("authorization"));
}

// ---------------------------------------------------------------------------------------------------
// Checker

void TestChecker::verdictsOfARun()
{
    const quint16 refused = LoopbackHttpServer::closedPort();
    QStringList rows = {
        row(QStringLiteral("/200"), 1),
        row(QStringLiteral("/404"), 2),
        row(QStringLiteral("/301"), 3),
        row(QStringLiteral("/405"), 4),
        row(QStringLiteral("/reset"), 5),
        QStringLiteral("http://127.0.0.1:%1/?row=6").arg(refused),
        QStringLiteral("http://127.0.0.1:99999/?row=7"),
        row(QStringLiteral("/401"), 8),
        row(QStringLiteral("/close"), 9),
    };
    testsupport::setRows(m_table, rows);
    makeChecker();
    m_checker->setThreadCount(3);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy started(m_checker, &LinkChecker::runStarted);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);

    m_checker->start();
    QVERIFY(m_checker->isRunning());
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(!m_checker->isRunning());

    // Row 7's port is out of range: no request can be made of it, and it keeps its previous result.
    const QStringList expected = {QString(), "YES", "YES", "YES", "YES", "NO", "NO", QString(), "YES", "NO"};
    QCOMPARE(testsupport::rowStates(m_table), expected);
    const QHash<int, int> written = verdictRows(verdicts);
    QCOMPARE(written.size(), 8);
    for (int r = 1; r <= 9; ++r)
        QCOMPARE(written.value(r), r == 7 ? 0 : 1);
    for (const QList<QVariant>& args : verdicts)
        QCOMPARE(args.at(1).value<table::Verdict>(), m_table.verdict(args.at(0).toInt()));
    // The redirect was an answer, not a reason to ask elsewhere.
    QCOMPARE(m_server->requestCount(QStringLiteral("/200")), 1);
    // Each row holds why, as its request found it: the status, the redirect's new place, the kind of failure.
    using table::Outcome;
    using table::Reason;
    QCOMPARE(m_table.outcome(1), Outcome::answer(200));
    QCOMPARE(m_table.outcome(2), Outcome::answer(404));
    QCOMPARE(m_table.outcome(3), Outcome::answer(301, m_server->url(QStringLiteral("/200"))));
    QCOMPARE(m_table.outcome(5), Outcome::failure(Reason::ConnectionReset));
    QCOMPARE(m_table.outcome(6), Outcome::failure(Reason::ConnectionRefused));
    QCOMPARE(m_table.outcome(7), Outcome());
    QCOMPARE(m_table.outcome(9), Outcome::failure(Reason::ClosedWithoutAnswer));
    for (int i = 0; i < m_checker->threadCount(); ++i)
        QCOMPARE(pictureOf(i), 1);
    QVERIFY(nothingDue());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(verdicts.count(), 8);
}

void TestChecker::hangingRowIsNo()
{
    testsupport::setRows(m_table, {row(QStringLiteral("/hang"), 1), row(QStringLiteral("/200"), 2)});
    makeChecker();
    m_checker->setRequestTimeout(500);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), "NO", "YES"}));
}

void TestChecker::emptyTableEnds()
{
    makeChecker();
    m_checker->setThreadCount(4);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(nothingDue());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(verdicts.count(), 0);
    QCOMPARE(m_checker->rowCursor(), 0);
    QCOMPARE(m_server->totalRequests(), 0);
    QCOMPARE(m_checker->channelRow(), QVector<int>(4, 0));
}

void TestChecker::whichAddressesAreAsked_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("asked");      // by default
    QTest::addColumn<bool>("httpsAsked"); // with https asked too
    QTest::newRow("http") << "http://a.test/" << true << true;
    QTest::newRow("http:// inside a bookmarklet") << "javascript:open('http://a.test/')" << true << true;
    QTest::newRow("https") << "https://a.test/" << false << true;
    QTest::newRow("HTTPS") << "HTTPS://a.test/" << false << true;
    QTest::newRow("HTTP") << "HTTP://a.test/" << false << true;
    QTest::newRow("Https") << "Https://a.test/" << false << true;
    QTest::newRow("ftp") << "ftp://a.test/" << false << false;
    QTest::newRow("httpx") << "httpx://a.test/" << false << false;
    QTest::newRow("no scheme") << "a.test/https" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("leading blank") << " https://a.test/" << false << false;
}

void TestChecker::whichAddressesAreAsked()
{
    QFETCH(QString, address);
    QFETCH(bool, asked);
    QFETCH(bool, httpsAsked);
    QCOMPARE(LinkChecker::isAsked(address, false), asked);
    QCOMPARE(LinkChecker::isAsked(address, true), httpsAsked);
}

void TestChecker::rowsWithoutHttpAreSkipped_data()
{
    QTest::addColumn<QString>("skipped");
    QTest::newRow("https") << "https://127.0.0.1:%PORT%/200?row=2";
    QTest::newRow("capitals") << "HTTP://127.0.0.1:%PORT%/200?row=2";
    QTest::newRow("empty") << "";
    QTest::newRow("file") << "file:///C:/x.html";
    QTest::newRow("http: without slashes") << "http:127.0.0.1:%PORT%/200?row=2";
}

void TestChecker::rowsWithoutHttpAreSkipped()
{
    QFETCH(QString, skipped);
    skipped.replace(QLatin1String("%PORT%"), QString::number(m_server->port()));

    // One channel over rows 1..3, the middle one skipped: it keeps its old verdict and gets no request.
    testsupport::setRows(m_table, {row(QStringLiteral("/200"), 1), skipped, row(QStringLiteral("/404"), 3)},
                         table::Verdict::Dead);
    makeChecker();
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);

    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), "YES", "NO", "YES"}));
    QCOMPARE(verdicts.count(), 2);
    QCOMPARE(verdicts.at(0).at(0).toInt(), 1);
    QCOMPARE(verdicts.at(1).at(0).toInt(), 3);
    QCOMPARE(m_server->totalRequests(), 2);
    QCOMPARE(requestsForRow(*m_server, 2), 0);
}

void TestChecker::leadingBlankIsProbedAndChannelGoesOn()
{
    // The address is used as stored: with its leading blank it is no URL a request can be made of. Nor is
    // a bookmarklet that mentions "http://", nor an address without a host. No server was asked, so those
    // rows keep their previous result (a favorite must not collect "NO" for them and be deleted); the one
    // channel must still go on to the next rows.
    testsupport::setRows(
        m_table,
        {QLatin1Char(' ') + row(QStringLiteral("/200"), 1), row(QStringLiteral("/200"), 2), QStringLiteral("http://"),
         row(QStringLiteral("/404"), 4),
         QStringLiteral("javascript:void(window.open('http://127.0.0.1:%1/200?row=5'))").arg(m_server->port()),
         QStringLiteral("http:///path"), QStringLiteral("http://127.0.0.1:99999/")},
        table::Verdict::Alive);
    testsupport::setVerdict(m_table, 3, table::Verdict::Dead);
    testsupport::setVerdict(m_table, 6, table::Verdict::None);
    makeChecker();
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);

    QCOMPARE(testsupport::rowStates(m_table),
             QStringList({QString(), "YES", "YES", "NO", "YES", "YES", QString(), "YES"}));
    QCOMPARE(verdictRows(verdicts), (QHash<int, int>{{2, 1}, {4, 1}}));
    QCOMPARE(m_checker->rowCursor(), 7);
    QCOMPARE(requestsForRow(*m_server, 1), 0);
    QCOMPARE(requestsForRow(*m_server, 2), 1);
    QCOMPARE(requestsForRow(*m_server, 4), 1);
    QCOMPARE(requestsForRow(*m_server, 5), 0);
}

void TestChecker::runEndsOnlyAfterEveryRow()
{
    // Between two rows a channel has no request in progress; with the watch ticking far more often
    // than the channel, it sees such moments all the time. The run must still go to the last row.
    testsupport::setRows(m_table, {row(QStringLiteral("/200"), 1), QStringLiteral("https://skipped/"),
                                   row(QStringLiteral("/200"), 3), row(QStringLiteral("/200"), 4)});
    makeChecker();
    m_checker->setDispatchInterval(150);
    m_checker->setWatchInterval(10);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QCOMPARE(verdicts.count(), 3);
    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), "YES", QString(), "YES", "YES"}));
    QCOMPARE(m_checker->rowCursor(), 4);
}

void TestChecker::moreChannelsThanRows()
{
    testsupport::setRows(m_table, {row(QStringLiteral("/slow?ms=50"), 1), row(QStringLiteral("/200"), 2),
                                   row(QStringLiteral("/404"), 3)});
    makeChecker();
    m_checker->setThreadCount(10);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());

    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->totalRequests(), 3);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(requestsForRow(*m_server, r), 1);
    const QHash<int, int> written = verdictRows(verdicts);
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.value(1) + written.value(2) + written.value(3), 3);
    QVERIFY(!written.contains(0));
    QVERIFY(m_checker->rowCursor() <= m_table.rowCount());
}

void TestChecker::atMostThreadCountInFlight()
{
    QStringList rows;
    for (int r = 1; r <= 16; ++r)
        rows << row(QStringLiteral("/slow?ms=120"), r);
    testsupport::setRows(m_table, rows);
    makeChecker();
    m_checker->setThreadCount(4);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    int maxInProgress = 0;
    connect(m_server, &LoopbackHttpServer::requestReceived, this,
            [&] { maxInProgress = qMax(maxInProgress, m_checker->requestsInProgress()); });
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);

    QVERIFY2(m_server->maxInFlight() <= 4, qPrintable(QString::number(m_server->maxInFlight())));
    QVERIFY(m_server->maxOpenConnections() <= 4);
    QVERIFY(maxInProgress <= 4);
    // The channels did work side by side (each request is held 120 ms, the ticks are 5 ms apart).
    QVERIFY(m_server->maxInFlight() >= 2);
    QCOMPARE(verdicts.count(), 16);
    QCOMPARE(verdictRows(verdicts).size(), 16);
    QCOMPARE(m_server->totalRequests(), 16);
}

void TestChecker::indicatorFollowsRequest()
{
    testsupport::setRows(m_table, {row(QStringLiteral("/slow?ms=30"), 1)});
    makeChecker();
    IndicatorLog log(m_checker);
    int pictureAtVerdict = -1;
    connect(m_checker, &LinkChecker::verdict, this, [&] { pictureAtVerdict = pictureOf(0); });
    // Each stage shown is what the channel's request reported, in the order the request went through them.
    QList<int> stages;
    connect(m_checker, &LinkChecker::channelStageChanged, this, [&](int channel, TransferChannel::Stage stage) {
        if (m_checker->shownStage(channel) == stage)
            stages << int(stage);
    });
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(!m_checker->shownStage(0).has_value());
    QCOMPARE(stages, (QList<int>{0, 1, 2, 3, 4, 5}));

    QList<int> pictures;
    for (const auto& [channel, picture] : log.pictures) {
        QCOMPARE(channel, 0);
        pictures << picture;
    }
    // The dial turns forwards through the request's stages and comes back to the idle picture at its end.
    QVERIFY(pictures.size() >= 5);
    QCOMPARE(pictures.first(), ui::dialPicture(TransferChannel::Stage::Resolving));
    QVERIFY(pictures.contains(ui::dialPicture(TransferChannel::Stage::Waiting)));
    QVERIFY(pictures.contains(ui::dialPicture(TransferChannel::Stage::Receiving)));
    for (int i = 1; i + 1 < pictures.size(); ++i)
        QVERIFY(pictures[i - 1] < pictures[i]);
    QCOMPARE(pictures.last(), 1); // idle again at the end
    QCOMPARE(pictures.count(1), 1);
    QCOMPARE(pictureAtVerdict, 1);
    QCOMPARE(m_table.verdict(1), table::Verdict::Alive);
}

void TestChecker::stopInMiddle()
{
    QStringList rows;
    for (int r = 1; r <= 6; ++r)
        rows << row(QStringLiteral("/hang"), r);
    testsupport::setRows(m_table, rows, table::Verdict::Alive);
    makeChecker();
    m_checker->setThreadCount(3);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 3);
    QTRY_VERIFY(pictureOf(0) > 1);
    QCOMPARE(m_checker->requestsInProgress(), 3);

    m_checker->stop();
    QCOMPARE(m_checker->requestsInProgress(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pictureOf(i), 1);
    QCOMPARE(finished.count(), 0); // the watch reports it
    QVERIFY(m_checker->isRunning());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!m_checker->isRunning());
    QTRY_COMPARE(m_server->openConnections(), 0);
    QVERIFY(nothingDue());

    QCOMPARE(finished.count(), 1);
    QCOMPARE(verdicts.count(), 0);
    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), "YES", "YES", "YES", "YES", "YES", "YES"}));
    QCOMPARE(m_server->totalRequests(), 3);
    QCOMPARE(m_checker->rowCursor(), 3);
}

void TestChecker::stopTwiceFinishesOnce()
{
    testsupport::setRows(m_table, {row(QStringLiteral("/hang"), 1), row(QStringLiteral("/hang"), 2)});
    makeChecker();
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    QSignalSpy started(m_checker, &LinkChecker::runStarted);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 1);
    m_checker->stop();
    m_checker->stop();
    QTRY_COMPARE(finished.count(), 1);
    m_checker->stop(); // after the end: indicators only
    QVERIFY(nothingDue());
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(pictureOf(0), 1);
    QCOMPARE(m_server->totalRequests(), 1);
}

void TestChecker::stopWithoutRun()
{
    makeChecker();
    m_checker->setThreadCount(2);
    IndicatorLog indicators(m_checker);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    QSignalSpy started(m_checker, &LinkChecker::runStarted);

    m_checker->stop();
    QCOMPARE(pictureOf(0), 1);
    QCOMPARE(pictureOf(1), 1);
    QVERIFY(indicators.pictures.isEmpty());
    QVERIFY(nothingDue());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(started.count(), 0);
    QVERIFY(!m_checker->isRunning());
}

void TestChecker::startAfterStopBeginsAtRowOne_data()
{
    QTest::addColumn<bool>("beforeWatchTick");
    QTest::newRow("after the stopped run's end") << false;
    QTest::newRow("before the watch has ended the stopped run") << true;
}

void TestChecker::startAfterStopBeginsAtRowOne()
{
    QFETCH(bool, beforeWatchTick);

    testsupport::setRows(m_table, {row(QStringLiteral("/slow?ms=300"), 1), row(QStringLiteral("/200"), 2),
                                   row(QStringLiteral("/200"), 3)});
    makeChecker();
    QSignalSpy started(m_checker, &LinkChecker::runStarted);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 1);
    m_checker->stop();
    if (!beforeWatchTick) {
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(m_checker->rowCursor(), 1);
    }
    QCOMPARE(verdicts.count(), 0);

    // A start pressed at once after the stop is not lost: the new run begins from row 1 now, and the
    // stopped run brings no message of its own.
    m_checker->start();
    QVERIFY(m_checker->isRunning());
    QCOMPARE(m_checker->rowCursor(), 0);
    const int runs = beforeWatchTick ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), runs, kRunTimeoutMs);
    QVERIFY(nothingDue());
    QCOMPARE(finished.count(), runs);
    QCOMPARE(started.count(), runs);
    QCOMPARE(m_server->requests().size(), 4);
    QCOMPARE(m_server->requests().at(1).query, QStringLiteral("ms=300&row=1"));
    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), "YES", "YES", "YES"}));
    QCOMPARE(verdicts.count(), 3);
}

void TestChecker::startDuringRunIsIgnored()
{
    QStringList rows;
    for (int r = 1; r <= 6; ++r)
        rows << row(QStringLiteral("/slow?ms=40"), r);
    testsupport::setRows(m_table, rows);
    makeChecker();
    m_checker->setThreadCount(2);
    QSignalSpy started(m_checker, &LinkChecker::runStarted);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    m_checker->start();
    QTRY_VERIFY(verdicts.count() >= 2);
    const int cursor = m_checker->rowCursor();
    QVERIFY(cursor >= 2);
    m_checker->start();
    QCOMPARE(m_checker->rowCursor(), cursor);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(verdicts.count(), 6);
    for (int r = 1; r <= 6; ++r)
        QCOMPARE(requestsForRow(*m_server, r), 1);
}

void TestChecker::laterRunReplacesVerdict()
{
    LoopbackHttpServer::Route alive;
    m_server->setRoute(QStringLiteral("/flip"), alive);
    testsupport::setRows(m_table, {row(QStringLiteral("/flip"), 1)});
    makeChecker();
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_table.verdict(1), table::Verdict::Alive);

    LoopbackHttpServer::Route dead;
    dead.kind = LoopbackHttpServer::Route::Reset;
    m_server->setRoute(QStringLiteral("/flip"), dead);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kRunTimeoutMs);
    QCOMPARE(m_table.verdict(1), table::Verdict::Dead);
}

void TestChecker::sliderOutsideRun()
{
    makeChecker();
    QCOMPARE(m_checker->threadCount(), 1);
    QCOMPARE(m_checker->channelRow(), QVector<int>(1, 0));
    QSignalSpy counts(m_checker, &LinkChecker::threadCountChanged);

    m_checker->setThreadCount(40);
    QCOMPARE(m_checker->threadCount(), 40);
    QCOMPARE(m_checker->channelRow(), QVector<int>(40, 0));
    for (int i = 0; i < 40; ++i)
        QCOMPARE(pictureOf(i), 1);
    QCOMPARE(pictureOf(40), 0);

    m_checker->setThreadCount(1);
    QCOMPARE(m_checker->threadCount(), 1);
    QCOMPARE(pictureOf(1), 0);
    m_checker->setThreadCount(0);
    QCOMPARE(m_checker->threadCount(), 1);
    m_checker->setThreadCount(99);
    QCOMPARE(m_checker->threadCount(), 40);
    QCOMPARE(counts.count(), 4);
    QCOMPARE(counts.at(0).at(0).toInt(), 40);
    QCOMPARE(counts.at(1).at(0).toInt(), 1);
    QCOMPARE(counts.at(2).at(0).toInt(), 1);
    QCOMPARE(counts.at(3).at(0).toInt(), 40);

    // After a stopped run channelRow holds the rows taken; any change, even to the same count, clears it.
    m_checker->setThreadCount(1);
    testsupport::setRows(m_table, {row(QStringLiteral("/hang"), 1)});
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 1);
    m_checker->stop();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_checker->channelRow(), QVector<int>(1, 1));
    m_checker->setThreadCount(1);
    QCOMPARE(m_checker->channelRow(), QVector<int>(1, 0));
    // Channels created outside a run stay idle.
    m_checker->setThreadCount(5);
    QVERIFY(nothingDue());
    QCOMPARE(m_server->totalRequests(), 1);
}

void TestChecker::sliderGrowsDuringRun()
{
    QStringList rows;
    for (int r = 1; r <= 12; ++r)
        rows << row(QStringLiteral("/slow?ms=100"), r);
    testsupport::setRows(m_table, rows);
    makeChecker();
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 1);
    const int probing = m_checker->channelRow().at(0);
    QVERIFY(probing >= 1);

    m_checker->setThreadCount(4);
    QCOMPARE(m_checker->channelRow(), QVector<int>({probing, 0, 0, 0}));
    QTRY_VERIFY(m_server->inFlight() >= 2); // the new channels joined
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());

    QCOMPARE(finished.count(), 1);
    QVERIFY(m_server->maxInFlight() <= 4);
    QCOMPARE(verdicts.count(), 12);
    const QHash<int, int> written = verdictRows(verdicts);
    for (int r = 1; r <= 12; ++r) {
        QCOMPARE(written.value(r), 1);
        QCOMPARE(requestsForRow(*m_server, r), 1);
        QCOMPARE(m_table.verdict(r), table::Verdict::Alive);
    }
}

void TestChecker::sliderMovesDuringRun()
{
    // The slider lowered and raised again and again while requests are out: a channel that goes finishes the
    // request it has sent, so no favorite is asked twice and every one gets its verdict.
    constexpr int kRows = 40;
    QStringList rows;
    for (int r = 1; r <= kRows; ++r)
        rows << row(QStringLiteral("/slow?ms=150"), r);
    testsupport::setRows(m_table, rows, table::Verdict::Dead);
    makeChecker();
    m_checker->setThreadCount(4);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 4);
    const QVector<int> taken = m_checker->channelRow();

    m_checker->setThreadCount(2);
    QCOMPARE(m_checker->threadCount(), 2);
    QCOMPARE(m_checker->channelRow(), taken.mid(0, 2));
    // The two that went are still finishing their requests.
    QCOMPARE(m_checker->requestsInProgress(), 4);
    int moves = 0;
    for (int channels : {6, 1, 5, 3, 8, 2}) {
        const int before = verdicts.count();
        QTRY_VERIFY_WITH_TIMEOUT(verdicts.count() > before || finished.count() > 0, kRunTimeoutMs);
        m_checker->setThreadCount(channels);
        ++moves;
    }
    QCOMPARE(moves, 6);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());

    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_checker->requestsInProgress(), 0);
    const QHash<int, int> written = verdictRows(verdicts);
    QVERIFY(!written.contains(0));
    for (int r = 1; r <= kRows; ++r) {
        QCOMPARE(requestsForRow(*m_server, r), 1);
        QCOMPARE(written.value(r), 1);
        QCOMPARE(m_table.verdict(r), table::Verdict::Alive);
    }
    QCOMPARE(verdicts.count(), kRows);
}

void TestChecker::poolShrinksFromInsideAVerdict()
{
    // The window may move the slider from inside any handler, even one called from a channel's report, and
    // even from the report of a channel the move removes.
    QStringList rows;
    for (int r = 1; r <= 8; ++r)
        rows << row(QStringLiteral("/slow?ms=20"), r);
    testsupport::setRows(m_table, rows);
    makeChecker();
    m_checker->setThreadCount(3);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    connect(m_checker, &LinkChecker::verdict, this, [this](int row) {
        if (m_checker->threadCount() > 1 && m_checker->channelRow().indexOf(row) > 0)
            m_checker->setThreadCount(1);
    });
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());
    QCOMPARE(m_checker->threadCount(), 1);
    QCOMPARE(finished.count(), 1);
    // The channels that went finished their requests first: every row was asked once and has one verdict.
    const QHash<int, int> written = verdictRows(verdicts);
    QCOMPARE(written.size(), 8);
    for (int r = 1; r <= 8; ++r) {
        QCOMPARE(written.value(r), 1);
        QCOMPARE(m_table.verdict(r), table::Verdict::Alive);
        QCOMPARE(requestsForRow(*m_server, r), 1);
    }
}

void TestChecker::reloadDropsStaleVerdicts()
{
    testsupport::setRows(m_table, {row(QStringLiteral("/slow?ms=300"), 1), row(QStringLiteral("/200"), 2)});
    makeChecker();
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE(m_server->inFlight(), 1);

    // The table is loaded again while row 1's request is out: three rows of other favorites.
    testsupport::setRows(
        m_table, {row(QStringLiteral("/404"), 11), row(QStringLiteral("/404"), 12), row(QStringLiteral("/404"), 13)});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());

    // Row 1 of the new table never got the old row's answer; the run went on with the rows not yet
    // handed out.
    QCOMPARE(testsupport::rowStates(m_table), QStringList({QString(), QString(), "YES", "YES"}));
    const QHash<int, int> written = verdictRows(verdicts);
    QVERIFY(!written.contains(1));
    QCOMPARE(written.value(2), 1);
    QCOMPARE(written.value(3), 1);
    QCOMPARE(requestsForRow(*m_server, 11), 0);
    QCOMPARE(finished.count(), 1);
}

void TestChecker::runGoesOnAcrossAReload_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("delete dead: rows before the cursor removed") << "removed";
    QTest::newRow("restore: rows reordered and added") << "reordered";
    QTest::newRow("save: the same rows loaded again") << "same";
}

void TestChecker::runGoesOnAcrossAReload()
{
    // "c", "d" and "f" load the table again while a run goes on. Every third favorite's server resets the
    // connection ("NO"), the others answer after a while ("YES"), so that a verdict on another favorite shows.
    QFETCH(QString, shape);
    auto favorite = [this](int id) {
        table::LinkRow r;
        r.fileName = QStringLiteral("fav%1.url").arg(id);
        r.filePath = id % 2 ? QStringLiteral("/fav/odd") : QStringLiteral("/fav/even");
        r.url = row(id % 3 == 0 ? QStringLiteral("/reset") : QStringLiteral("/slow?ms=100"), id);
        return r;
    };
    auto expected = [](int id) { return id % 3 == 0 ? table::Verdict::Dead : table::Verdict::Alive; };
    auto idOf = [](const QString& address) {
        return QUrlQuery(QUrl(address).query()).queryItemValue(QStringLiteral("row")).toInt();
    };
    QVector<table::LinkRow> rows;
    for (int id = 1; id <= 24; ++id)
        rows << favorite(id);
    m_table.load(rows);
    makeChecker();
    m_checker->setThreadCount(3);
    QSignalSpy verdicts(m_checker, &LinkChecker::verdict);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_VERIFY_WITH_TIMEOUT(verdicts.count() >= 6 && m_server->inFlight() >= 1, kRunTimeoutMs);

    // What the run has at the reload: verdicts in (they go with the old table) and requests still out.
    QSet<int> answered;
    for (const QList<QVariant>& args : verdicts)
        answered << idOf(m_table.rowUrl(args.at(0).toInt()));
    QSet<int> outstanding;
    for (const LoopbackHttpServer::Request& request : m_server->requests()) {
        const int id = QUrlQuery(request.query).queryItemValue(QStringLiteral("row")).toInt();
        if (!answered.contains(id))
            outstanding << id;
    }
    QVERIFY(!outstanding.isEmpty());
    const int cursor = m_checker->rowCursor();
    QVector<table::LinkRow> next;
    QSet<int> removed;
    for (int i = 0; i < rows.size(); ++i) {
        if (shape == QLatin1String("removed") && i < cursor && i % 2 == 1)
            removed << idOf(rows[i].url);
        else
            next << rows[i];
    }
    if (shape == QLatin1String("reordered")) {
        std::reverse(next.begin(), next.end());
        next.prepend(favorite(101));
        next.insert(next.size() / 2, favorite(102));
        next.append(favorite(103));
    }
    const int verdictsBefore = verdicts.count();
    m_table.load(next);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kRunTimeoutMs);
    QVERIFY(nothingDue());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_checker->requestsInProgress(), 0);

    // Every favorite of the table in front of the user was asked exactly once. Its row shows its own verdict,
    // also when the request was out at the reload; only verdicts written before the reload are gone with it.
    for (int r = 1; r <= m_table.rowCount(); ++r) {
        const int id = idOf(m_table.rowUrl(r));
        QVERIFY2(requestsForRow(*m_server, id) == 1, qPrintable(QStringLiteral("favorite %1 (row %2) asked %3 times")
                                                                    .arg(id)
                                                                    .arg(r)
                                                                    .arg(requestsForRow(*m_server, id))));
        QCOMPARE(m_table.verdict(r), answered.contains(id) ? table::Verdict::None : expected(id));
    }
    // Since the reload, every verdict went to a row of the new table whose favorite it was.
    for (int i = verdictsBefore; i < verdicts.count(); ++i) {
        const int r = verdicts.at(i).at(0).toInt();
        QVERIFY(m_table.hasRow(r));
        QCOMPARE(verdicts.at(i).at(1).value<table::Verdict>(), expected(idOf(m_table.rowUrl(r))));
    }
    for (int id : std::as_const(removed))
        QVERIFY(requestsForRow(*m_server, id) <= 1);
}

// Name look-ups go to a resolver only inside a network namespace that has nothing but loopback and whose
// resolver configuration points at loopback: no name ever leaves the machine.
void TestChecker::runInOwnResolverNamespace(const QString& function)
{
    QByteArray output;
    QString why;
    const int code = testsupport::runInOwnResolverNamespace(function, kNameServer, &output, &why);
    if (code == -1)
        QSKIP(qPrintable(why));
    for (const QByteArray& line : output.split('\n')) {
        if (line.contains("look-ups:"))
            qInfo("%s", line.mid(line.indexOf("look-ups:")).constData());
    }
    QVERIFY2(code == 0, output.right(6000).constData());
}

void TestChecker::nameNotResolved_data()
{
    QTest::addColumn<bool>("nameServer");
    QTest::newRow("no name server answers") << false;
    QTest::newRow("the name server says there is no such name") << true;
}

void TestChecker::nameNotResolved()
{
    if (!testsupport::isChildRun()) {
        runInOwnResolverNamespace(QStringLiteral("nameNotResolved:") + QLatin1String(QTest::currentDataTag()));
        return;
    }
    QVERIFY(testsupport::inOwnResolverNamespace(kNameServer));
    QFETCH(bool, nameServer);
    // The name server, when there is one, knows another name only: it answers that this one does not exist.
    testsupport::ServerThread servers;
    if (nameServer)
        QVERIFY(servers.listenNameService(kNameServer, 53, QHostAddress(QHostAddress::LocalHost), 0,
                                          {QStringLiteral("known.tessaly.test")}));
    const QString madeUp = QStringLiteral("http://tessaly-no-such-host.invalid/");
    TransferChannel channel(5000);
    QSignalSpy outcomes(&channel, &TransferChannel::finished);
    QVERIFY(channel.head(madeUp));
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.count(), 1, 20000);
    QCOMPARE(testsupport::lastOutcome(outcomes), table::Outcome::failure(table::Reason::NameNotResolved));
    QVERIFY(!channel.failedLocally());
    if (nameServer)
        QVERIFY(servers.queriesAnswered() >= 1);

    testsupport::setRows(m_table, {madeUp});
    makeChecker();
    m_checker->setRequestTimeout(5000);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(m_table.outcome(1), table::Outcome::failure(table::Reason::NameNotResolved));
}

void TestChecker::lookupsRunSideBySide()
{
    if (!testsupport::isChildRun()) {
        QVERIFY(TransferChannel::lookupsInParallel());
        runInOwnResolverNamespace(QStringLiteral("lookupsRunSideBySide"));
        return;
    }
    QVERIFY(testsupport::inOwnResolverNamespace(kNameServer));
    constexpr int kFavorites = 120;
    constexpr int kLookupMs = 1000;
    testsupport::ServerThread servers;
    QVERIFY(servers.listen(QHostAddress(QHostAddress::LocalHost)));
    QVERIFY(servers.listenNameService(kNameServer, 53, QHostAddress(QHostAddress::LocalHost), kLookupMs));
    const QUrl base(servers.url(QStringLiteral("/200")));

    // A request cut off in the middle of its look-up, by Cancel or by its time-out, lets go at once: the window
    // does not wait for the name server's answer.
    {
        TransferChannel channel(100);
        QSignalSpy finished(&channel, &TransferChannel::finished);
        QVERIFY(channel.head(QStringLiteral("http://cancelled.tessaly.test:%1/").arg(base.port())));
        QTRY_VERIFY(servers.lookupsInFlight() >= 1);
        channel.cancel();
        QCOMPARE(servers.queriesAnswered(), 0);
        QVERIFY(channel.head(QStringLiteral("http://late.tessaly.test:%1/").arg(base.port())));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(testsupport::lastOutcome(finished), table::Outcome::failure(table::Reason::TimedOut));
        QCOMPARE(servers.queriesAnswered(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(servers.lookupsInFlight(), 0, 10000);
        servers.resetCounters();
    }

    // Favorites on names of their own, each look-up answered only after a while: every channel's look-up runs
    // while the others' do, none waits for another's.
    QStringList addresses;
    for (int i = 1; i <= kFavorites; ++i)
        addresses << QStringLiteral("http://n%1.tessaly.test:%2/200").arg(i).arg(base.port());
    testsupport::setRows(m_table, addresses);
    makeChecker();
    m_checker->setDispatchInterval(LinkChecker::kDispatchIntervalMs);
    m_checker->setThreadCount(LinkChecker::kMaxThreads);
    QSignalSpy finished(m_checker, &LinkChecker::runFinished);
    QElapsedTimer clock;
    clock.start();
    m_checker->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
    const int atOnce = servers.maxLookupsInFlight();
    qInfo(
        "look-ups: %d favorites on as many names, look-ups of %d ms, %d channels: %lld ms, at most %d look-ups at once",
        kFavorites, kLookupMs, LinkChecker::kMaxThreads, static_cast<long long>(clock.elapsed()), atOnce);
    for (int r = 1; r <= kFavorites; ++r)
        QCOMPARE(m_table.verdict(r), table::Verdict::Alive);
    QVERIFY2(atOnce >= LinkChecker::kMaxThreads, qPrintable(QString::number(atOnce)));
}

QTEST_GUILESS_MAIN(TestChecker)
#include "tst_checker.moc"
