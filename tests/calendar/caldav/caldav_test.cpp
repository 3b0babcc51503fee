#include "calendar/caldav/caldav_application.h"
#include "calendar/caldav/caldav_session.h"
#include "calendar/connection/calendar_connection.h"
#include "calendar/ical/entry_id.h"
#include "calendar/service_profile.h"
#include "support/caldav_team.h"
#include "support/fault_proxy.h"
#include "support/month_lines.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

using namespace rv;
using namespace rv::test;

namespace {

// Besides the team: robert, whose display name also starts with "Bob", and a user whose
// principal's path is too long for an entry identifier; neither has a calendar.
const DavPerson kRobert{QStringLiteral("robert"),
                        QStringLiteral("robert-pw"),
                        QStringLiteral("Bobby Tables"),
                        {},
                        {},
                        {}};
const DavPerson kLongName{QString(90, QLatin1Char('x')), QStringLiteral("long-pw"), {}, {}, {}, {}};

// Returning to the event loop ends the operation, as it does between two clicks of the user.
void endOperation() {
    QCoreApplication::processEvents();
}

// An IPv4 address of this machine other than loopback (what another machine would reach it
// by), or nothing.
QByteArray outsideAddress() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString().toLatin1();
    return {};
}

// The message of the failure opening the service or looking a person up there, if any.
QString failureOf(const ServiceProfile& p, Prompts& prompts, Desktop& desktop) {
    try {
        auto app = openCalDavApplication(p, CalendarServiceContext{prompts, desktop});
        app->GetNamespace(QStringLiteral("MAPI"))
            ->GetRecipientFromID(makeEntryId(kCalDavProviderTag, QStringLiteral("/bob/")))
            ->Resolve();
    } catch (const CalendarError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class CalDavTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resolvesPeopleByName_data();
    void resolvesPeopleByName();
    void resolvesPeopleByIdentifier();
    void readsTheCalendarTheProfileNames();
    void passwordComesFromAPrivateNetrcOrOnePrompt_data();
    void passwordComesFromAPrivateNetrcOrOnePrompt();
    void serverFailuresAreClearAndBounded();
    void plainHttpOnlyToThisMachine_data();
    void plainHttpOnlyToThisMachine();
    void passwordOverPlainHttpOnlyOnceAccepted();
    void passwordInTheAddressNeverShown_data();
    void passwordInTheAddressNeverShown();
    void endlessAnswerEndsTheOperation();

private:
    ServiceProfile profile(int timeoutSeconds = 20) const {
        return aliceProfile(server_->url(), timeoutSeconds);
    }
    std::unique_ptr<CalendarApplication> open(const ServiceProfile& p);
    QString idOf(const QString& user) const { return entryIdOn(*server_, user); }

    std::unique_ptr<DavServer> server_ = DavServer::create(DavServer::Kind::Radicale);
    const QList<DavPerson> team_ = caldavTeam(DavServer::Kind::Radicale);
    RecordingDesktop desktop_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TempHome> home_;
};

std::unique_ptr<CalendarApplication> CalDavTest::open(const ServiceProfile& p) {
    return openCalDavApplication(p, CalendarServiceContext{prompts_, desktop_});
}

void CalDavTest::initTestCase() {
    QVERIFY2(startTeam(*server_, {kRobert, kLongName}), qPrintable(server_->error()));
    home_ = std::make_unique<TempHome>();
    QVERIFY(home_->writeNetrc(
        QStringLiteral("machine 127.0.0.1\n  login alice\n  password alice-pw\n")));
}

void CalDavTest::cleanupTestCase() {
    server_->stop();
    home_.reset();
}

// A typed name finds the one person whose display name or user name it equals, or whose display
// name alone begins with it, case ignored either way (Radicale keeps no e-mail for principals:
// e-mails are tried on the servers that do); anything else resolves no one.
void CalDavTest::resolvesPeopleByName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("user"); // empty: nobody
    const char* const rows[][3] = {
        // row name, typed text, user found
        {"user name", "bob", "bob"},
        {"user name, other case", "BOB", "bob"},
        {"equal beats beginning", "Bob", "bob"}, // also begins "Bobby Tables"
        {"display name, other case", "bob builder", "bob"},
        {"beginning", "Bob B", "bob"},
        {"beginning, other case", "bOB b", "bob"},
        {"display name beginning, other case", "CAR", "carol"},
        {"beginning of two", "Bo", ""},
        {"nobody", "Nobody", ""},
        {"empty", "", ""},
    };
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

void CalDavTest::resolvesPeopleByName() {
    QFETCH(QString, typed);
    QFETCH(QString, user);
    auto app = open(profile());
    auto r = app->GetNamespace(QStringLiteral("MAPI"))->CreateRecipient(typed);
    QCOMPARE(r->Resolve(), !user.isEmpty());
    QCOMPARE(r->Resolved(), !user.isEmpty());
    if (!user.isEmpty()) {
        QCOMPARE(r->Name(), teamMember(team_, user).displayName);
        QCOMPARE(r->EntryID(), idOf(user));
        return;
    }
    try {
        r->EntryID();
        QFAIL("an unresolved recipient gave an entry identifier");
    } catch (const CalendarError& e) {
        QCOMPARE(e.code(), calendar_error::UnknownEntry);
    }
}

// An identifier names the principal and is looked up again without a search; a principal gone,
// text that is not one of ours and a path too long for an identifier are told apart.
void CalDavTest::resolvesPeopleByIdentifier() {
    auto app = open(profile());
    auto ns = app->GetNamespace(QStringLiteral("MAPI"));

    // The identifier names the principal: 160 upper-case hex characters that decode to its
    // path, looked up again with no search.
    const QString id = idOf(QStringLiteral("bob"));
    QCOMPARE(id.size(), 160);
    QCOMPARE(entryIdKey(kCalDavProviderTag, id), QStringLiteral("/bob/"));
    caldav::CalDavSession* session = caldav::sessionOf(*app);
    QVERIFY(session);
    endOperation();
    const int before = session->http().requestCount();
    auto fromId = ns->GetRecipientFromID(id);
    QCOMPARE(session->http().requestCount(), before);
    QVERIFY(fromId->Resolve());
    QCOMPARE(fromId->Name(), QStringLiteral("Bob Builder"));
    QCOMPARE(fromId->EntryID(), id);

    // A principal that no longer exists does not resolve; text that is not one of our
    // identifiers is refused.
    QVERIFY(!ns->GetRecipientFromID(idOf(QStringLiteral("zed")))->Resolve());
    for (const QString& bad : {QStringLiteral("XXX"), QString(),
                               makeEntryId(kLocalProviderTag, QStringLiteral("bob"))}) {
        try {
            ns->GetRecipientFromID(bad);
            QFAIL(qPrintable(QStringLiteral("accepted \"%1\"").arg(bad)));
        } catch (const CalendarError& e) {
            QCOMPARE(e.code(), calendar_error::UnknownEntry);
        }
    }

    // A principal whose path cannot fit an identifier resolves, but has no identifier rather
    // than a cut one.
    auto longName = ns->CreateRecipient(kLongName.user);
    QVERIFY(longName->Resolve());
    try {
        longName->EntryID();
        QFAIL("a principal too long for an identifier gave one");
    } catch (const CalendarError& e) {
        QCOMPARE(e.code(), calendar_error::KeyTooLong);
    }
}

// The program's way in: calendar-service.ini names the server, the user, the time-out and which
// of a person's calendars to read.
void CalDavTest::readsTheCalendarTheProfileNames() {
    QTemporaryDir profileDir;
    const QString iniPath = profileDir.filePath(QStringLiteral("calendar-service.ini"));
    {
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Service]\nBackend=caldav\n[CalDAV]\nUrl=%1\nUser=alice\n"
                                 "TimeoutSeconds=7\nCalendar=Birthdays\n")
                      .arg(server_->url().toString())
                      .toUtf8());
    }
    auto app = openCalendarApplication(readServiceProfile(iniPath),
                                       CalendarServiceContext{prompts_, desktop_});
    QVERIFY(caldav::sessionOf(*app));
    QCOMPARE(caldav::sessionOf(*app)->http().timeoutSeconds(), 7);
    auto ns = app->GetNamespace(QStringLiteral("MAPI"));
    const QString bob = QStringLiteral("bob");
    const QStringList month = monthLines(*ns, {bob}, {idOf(bob)}, 3, 2024);
    QVERIFY2(dayOf(month, bob, 12).contains(QStringLiteral("Anna's birthday")) &&
                 !dayOf(month, bob, 4).contains(QStringLiteral("Team meeting")),
             qPrintable(month.join(QLatin1Char('\n'))));

    // Display hands the calendar's address to the desktop.
    auto person = ns->GetRecipientFromID(idOf(bob));
    QVERIFY(person->Resolve());
    ns->GetSharedDefaultFolder(*person, kFolderCalendar)->Display();
    QCOMPARE(desktop_.openedUrls.size(), 1);
    QCOMPARE(desktop_.openedUrls.last(),
             server_->url().resolved(QUrl(QStringLiteral("bob/bdays/"))));
    // The inbox is the mail folder of the feedback mail.
    QVERIFY(ns->GetDefaultFolder(kFolderInbox));
}

// The password comes from a .netrc that only its owner can read, else from a box shown once per
// run; a .netrc others can read is refused with a message that names it.
void CalDavTest::passwordComesFromAPrivateNetrcOrOnePrompt_data() {
    QTest::addColumn<QString>("netrc"); // empty: none
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed"); // in the box; empty: cancelled
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QStringList>("told"); // empty: both people resolve
    const QString entry = QStringLiteral("machine 127.0.0.1 login alice password alice-pw\n");
    QTest::newRow("readable by its group")
        << entry << 0640 << "" << 0 << QStringList{".netrc", "chmod 600"};
    QTest::newRow("no entry for the server") << "machine elsewhere.example login alice password x\n"
                                             << 0600 << "alice-pw" << 1 << QStringList();
    QTest::newRow("box cancelled") << "" << 0600 << "" << 1 << QStringList{"password"};
}

void CalDavTest::passwordComesFromAPrivateNetrcOrOnePrompt() {
    QFETCH(QString, netrc);
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(int, boxes);
    QFETCH(QStringList, told);
    TempHome home;
    if (!netrc.isEmpty())
        QVERIFY(home.writeNetrc(netrc, mode_t(mode)));
    ScriptedPrompts prompts;
    prompts.inputAnswers.push_back(typed.isEmpty() ? std::nullopt : std::optional(typed));
    auto app = openCalDavApplication(profile(), CalendarServiceContext{prompts, desktop_});
    auto ns = app->GetNamespace(QStringLiteral("MAPI"));
    // Two operations: a box is not shown again, whatever its answer was.
    for (const QString& user : {QStringLiteral("bob"), QStringLiteral("alice")}) {
        try {
            QVERIFY(ns->GetRecipientFromID(idOf(user))->Resolve());
            QVERIFY2(told.isEmpty(), "resolved");
        } catch (const CalendarError& e) {
            QCOMPARE(e.code(), calendar_error::LoginFailed);
            QVERIFY2(!told.isEmpty(), qPrintable(e.message()));
            for (const QString& part : told)
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        }
        endOperation();
    }
    QCOMPARE(prompts.count(QStringLiteral("input")), boxes);
    if (boxes > 0)
        QVERIFY(prompts.shown.front().text.contains(QStringLiteral("alice")));
}

// A wrong password, a server gone and a server that hangs each fail with their own code and a
// message naming the cause, within the time-out.
void CalDavTest::serverFailuresAreClearAndBounded() {
    const QString bobId = idOf(QStringLiteral("bob"));
    auto failureOf = [&](CalendarNamespace& ns, qint64* elapsedMs) -> std::optional<CalendarError> {
        QElapsedTimer timer;
        timer.start();
        try {
            ns.GetRecipientFromID(bobId)->Resolve();
        } catch (const CalendarError& e) {
            *elapsedMs = timer.elapsed();
            return e;
        }
        *elapsedMs = timer.elapsed();
        return std::nullopt;
    };
    qint64 ms = 0;
    {
        // A wrong password.
        TempHome home;
        QVERIFY(home.writeNetrc(QStringLiteral("machine 127.0.0.1 login alice password wrong\n")));
        auto app = open(profile(5));
        const auto failure = failureOf(*app->GetNamespace(QStringLiteral("MAPI")), &ms);
        QVERIFY(failure);
        QCOMPARE(failure->code(), calendar_error::LoginFailed);
        QVERIFY2(failure->message().contains(QStringLiteral("alice")),
                 qPrintable(failure->message()));
        QVERIFY(ms < 5000);
    }
    {
        // A server that was there and stopped.
        FaultProxy gone(server_->url().port());
        QVERIFY(gone.start());
        ServiceProfile p = profile(5);
        p.url = gone.url().toString();
        auto app = open(p);
        auto ns = app->GetNamespace(QStringLiteral("MAPI"));
        QVERIFY(!failureOf(*ns, &ms));
        gone.stop();
        endOperation();
        const auto failure = failureOf(*ns, &ms);
        QVERIFY(failure);
        QCOMPARE(failure->code(), calendar_error::NotConnected);
        QVERIFY2(failure->message().contains(QStringLiteral("127.0.0.1")),
                 qPrintable(failure->message()));
        QVERIFY(ms < 5000);
    }
    {
        // A server that takes the connection and never answers: one time-out, and the rest of
        // the operation fails at once instead of waiting again for every person.
        SilentServer silent;
        QVERIFY(silent.port() > 0);
        ServiceProfile p = profile(2);
        p.url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());
        auto app = open(p);
        auto ns = app->GetNamespace(QStringLiteral("MAPI"));
        const auto failure = failureOf(*ns, &ms);
        QVERIFY(failure);
        QCOMPARE(failure->code(), calendar_error::Timeout);
        QVERIFY2(ms >= 1500 && ms < 6000, qPrintable(QString::number(ms)));
        const auto again = failureOf(*ns, &ms);
        QVERIFY(again);
        QCOMPARE(again->code(), calendar_error::Timeout);
        QVERIFY2(ms < 500, qPrintable(QString::number(ms)));
    }
}

// Plain http goes only to this machine: an address of another one is refused when the service
// is opened, naming the setting that allows it.
void CalDavTest::plainHttpOnlyToThisMachine_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowPlainHttp");
    QTest::addColumn<bool>("refused");
    const QString port = QString::number(server_->url().port());
    QTest::newRow("another machine") << "http://192.0.2.1/dav/" << false << true;
    QTest::newRow("another machine, by name") << "HTTP://cal.example.org/dav/" << false << true;
    QTest::newRow("another machine, allowed") << "http://192.0.2.1/dav/" << true << false;
    QTest::newRow("https") << "https://cal.example.org/dav/" << false << false;
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:" + port + "/" << false << false;
    QTest::newRow("localhost") << "http://localhost:" + port + "/" << false << false;
    QTest::newRow("127.1.2.3") << "http://127.1.2.3:" + port + "/" << false << false;
    QTest::newRow("::1") << "http://[::1]:" + port + "/" << false << false;
}

void CalDavTest::plainHttpOnlyToThisMachine() {
    QFETCH(QString, url);
    QFETCH(bool, allowPlainHttp);
    QFETCH(bool, refused);
    ServiceProfile p = profile();
    p.url = url;
    p.allowPlainHttp = allowPlainHttp;
    p.path = QStringLiteral("/etc/calendar-service.ini");
    try {
        open(p);
        QVERIFY2(!refused, "opened");
    } catch (const CalendarError& e) {
        QVERIFY2(refused, qPrintable(e.message()));
        QCOMPARE(e.code(), calendar_error::NotConnected);
        QVERIFY2(e.message().contains(QStringLiteral("AllowPlainHttp=true")) &&
                     e.message().contains(QStringLiteral("https")) && e.message().contains(p.path),
                 qPrintable(e.message()));
    }
}

// With AllowPlainHttp, a server on another machine asking for the password over plain http gets
// it only once the user has accepted the warning, asked once per run.
void CalDavTest::passwordOverPlainHttpOnlyOnceAccepted() {
    const QByteArray address = outsideAddress();
    if (address.isEmpty())
        QSKIP("this machine has no address other than loopback");
    FaultProxy proxy(server_->url().port(), address);
    QVERIFY(proxy.start());
    TempHome home;
    QVERIFY(home.writeNetrc(QStringLiteral("machine %1 login alice password alice-pw\n")
                                .arg(QString::fromLatin1(address))));
    ServiceProfile p = profile();
    p.url = proxy.url().toString();
    p.allowPlainHttp = true;
    const QString bob = idOf(QStringLiteral("bob"));
    {
        // Declined: the lookup fails with a clear message, and no request carried the password.
        ScriptedPrompts prompts;
        prompts.questionAnswers.push_back(false);
        auto app = openCalDavApplication(p, CalendarServiceContext{prompts, desktop_});
        try {
            app->GetNamespace(QStringLiteral("MAPI"))->GetRecipientFromID(bob)->Resolve();
            QFAIL("resolved without the password");
        } catch (const CalendarError& e) {
            QCOMPARE(e.code(), calendar_error::LoginFailed);
            QVERIFY2(e.message().contains(QStringLiteral("unencrypted")), qPrintable(e.message()));
        }
        QCOMPARE(prompts.count(QStringLiteral("question")), 1);
        QVERIFY2(prompts.shown.front().text.contains(QStringLiteral("plain http")) &&
                     prompts.shown.front().text.contains(QString::fromLatin1(address)),
                 qPrintable(prompts.shown.front().text));
        QVERIFY(!proxy.requests().isEmpty());
        QCOMPARE(proxy.authorizedRequests(), 0);
    }
    {
        // Accepted: the password goes, and the user is not asked again in the run.
        ScriptedPrompts prompts;
        prompts.questionAnswers.push_back(true);
        auto app = openCalDavApplication(p, CalendarServiceContext{prompts, desktop_});
        auto ns = app->GetNamespace(QStringLiteral("MAPI"));
        QVERIFY(ns->GetRecipientFromID(bob)->Resolve());
        endOperation();
        QVERIFY(ns->GetRecipientFromID(idOf(QStringLiteral("carol")))->Resolve());
        QCOMPARE(prompts.count(QStringLiteral("question")), 1);
        QVERIFY(proxy.authorizedRequests() > 0);
    }
}

// A password written into the server's address never shows in a message, however the address
// is mistyped.
void CalDavTest::passwordInTheAddressNeverShown_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("scheme mistyped") << "htps://alice:secret@cal.example.org/dav/";
    QTest::newRow("no scheme") << "alice:secret@cal.example.org/dav/";
    QTest::newRow("no host") << "https://alice:secret@/dav/";
    QTest::newRow("not http") << "ftp://alice:secret@cal.example.org/dav/";
    QTest::newRow("plain http elsewhere") << "http://alice:secret@192.0.2.1/dav/";
    QTest::newRow("unreachable") << "https://alice:secret@127.0.0.1:1/dav/";
    QTest::newRow("at sign in the password") << "htps://alice:se@cret@cal.example.org/";
}

void CalDavTest::passwordInTheAddressNeverShown() {
    QFETCH(QString, url);
    ServiceProfile p = profile(2);
    p.url = url;
    ScriptedPrompts prompts;
    prompts.inputAnswers.push_back(std::nullopt);
    const QString message = failureOf(p, prompts, desktop_);
    QVERIFY2(!message.isEmpty(), "no failure");
    QVERIFY2(!message.contains(QStringLiteral("secret")) &&
                 !message.contains(QStringLiteral("cret")),
             qPrintable(message));
    for (const auto& shown : prompts.shown)
        QVERIFY2(!shown.text.contains(QStringLiteral("cret")), qPrintable(shown.text));
}

// An answer without end is cut off at the size limit and fails the person's calendar; the server
// is then not asked again in the same operation, as after a time-out, and is asked again in the
// next one.
void CalDavTest::endlessAnswerEndsTheOperation() {
    FaultProxy proxy(server_->url().port());
    QVERIFY(proxy.start());
    ServiceProfile p = profile();
    p.url = proxy.url().toString();
    auto app = open(p);
    auto ns = app->GetNamespace(QStringLiteral("MAPI"));
    proxy.setRule([](const QByteArray& method, const QByteArray& path) {
        return method == "GET" && path.startsWith("/bob/") ? FaultProxy::Fault::Endless
                                                           : FaultProxy::Fault::None;
    });
    // Bob's calendar fails at the limit; Alice's, next in the same build, is not asked for.
    const QStringList people = {QStringLiteral("bob"), QStringLiteral("alice")};
    const QStringList ids = {idOf(people[0]), idOf(people[1])};
    const QStringList failed = monthLines(*ns, people, ids, 3, 2024);
    QCOMPARE(failed.filter(QStringLiteral(": unread")).size(), 62);
    QVERIFY2(failed.last().contains(QStringLiteral("64 MB")), qPrintable(failed.last()));
    QVERIFY(proxy.requests().last().startsWith("GET /bob/"));
    proxy.setRule({});
    QVERIFY(!monthLines(*ns, people, ids, 3, 2024)
                 .join(QLatin1Char('\n'))
                 .contains(QStringLiteral("unread")));
}

QTEST_MAIN(CalDavTest)
#include "caldav_test.moc"
