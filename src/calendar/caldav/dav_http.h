#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace rv::caldav {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QByteArray body;
    QByteArray contentType; // of the body
    QByteArray depth;       // WebDAV Depth header, when given
    QList<QByteArray> headers;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray etag;
};

// One blocking HTTP connection to a calendar server through libcurl: the handle is reused so
// that servers keeping connections open are not reconnected for every request, TLS
// certificates are verified, and every request is bounded by the time-out.
//
// Credentials go only where the server asks for them: a request is sent without, and a 401
// brings the password (passwordSource) and the same request again with it; from then on every
// request carries it in the way the server asked for. A server without log-in is never given a
// password, and the user is never asked for one.
//
// Plain http goes only to this machine (loopback addresses): to any other, a request is refused
// unless plain http was allowed, and even then the password goes only once the user has accepted
// that it travels readable. Redirects never lead from https to plain http. An answer larger than
// kMaxBodyBytes is cut off and refused.
//
// send() throws CalendarError for what no caller can work around: NotConnected when the server
// cannot be reached or its address is refused, Timeout when it does not answer in time,
// LoginFailed for a 401 to the password (or a password the user would not send unencrypted) and
// ServerError for 5xx and for an answer too large. 501 (Not Implemented: a method the server
// does not offer on the resource) and every other status are the caller's to read.
class DavHttp {
public:
    // The password is asked for at the first 401 and kept in memory only; passwordSource may
    // throw CalendarError (no password to be had), and is asked again at the next 401 then.
    DavHttp(QString user, std::function<QString()> passwordSource, int timeoutSeconds);
    ~DavHttp();
    DavHttp(const DavHttp&) = delete;
    DavHttp& operator=(const DavHttp&) = delete;

    // As much as one answer may hold: the same as a calendar file of the local store.
    static constexpr qsizetype kMaxBodyBytes = qsizetype(64) * 1024 * 1024;

    // Lets requests go over plain http to other machines too; before the password first goes
    // that way, confirmPassword (given the server's address) must accept it, else the request
    // fails with LoginFailed. Asked once per run.
    void allowPlainHttp(std::function<bool(const QUrl&)> confirmPassword);

    HttpResponse send(const HttpRequest& request);

    // Whether the last send (or finish) failed on an answer larger than kMaxBodyBytes: the
    // server sends without end, and asking it again only costs the same.
    bool lastAnswerTooLarge() const { return lastAnswerTooLarge_; }

    // Requests asked of this connection, and HTTP exchanges actually made for them (an
    // authentication challenge answered costs one more).
    int requestCount() const { return requests_; }
    int exchangeCount() const { return exchanges_; }
    int timeoutSeconds() const { return timeoutSeconds_; }

    // For requests sent side by side (dav_multi.h): a transfer set up on a handle of its own as
    // send() sets up its own request, with the credentials known so far, and its answer read
    // once libcurl has done it (curlResult: its CURLcode), checked as send() checks an answer. A
    // 401 is handed back for the caller to send again through send(), which asks for the
    // password.
    class Transfer;
    std::shared_ptr<Transfer> prepare(const HttpRequest& request);
    HttpResponse finish(Transfer& transfer, int curlResult);
    // The transfer's libcurl easy handle.
    static void* handleOf(Transfer& transfer);

private:
    // One request as it stands now (with credentials once there are some); throws only for
    // transfer failures.
    HttpResponse perform(const HttpRequest& request);
    void configure(const HttpRequest& request, const QByteArray& url, const QByteArray& user);
    void rememberAuthMethod();
    void checkAddress(const QUrl& url) const;
    void confirmPlainPassword(const QUrl& url);

    struct Impl;
    Impl* impl_;
    QString user_;
    std::function<QString()> passwordSource_;
    int timeoutSeconds_;
    int requests_ = 0;
    int exchanges_ = 0;
    bool lastAnswerTooLarge_ = false;
    bool plainHttpAllowed_ = false;
    std::function<bool(const QUrl&)> confirmPlainPassword_;
    std::optional<bool> plainPasswordAccepted_;
};

// The URL as shown in messages: without user name or password.
QString shownUrl(const QUrl& url);
// An address as typed, as shown in messages: a user name and password written into it (as in
// "https://alice:secret@host/") left out, whether or not the rest reads as a URL.
QString shownAddress(const QString& text);

// Whether the URL names this machine (localhost, 127.0.0.0/8, ::1), to which plain http is safe.
bool isLoopback(const QUrl& url);

} // namespace rv::caldav
